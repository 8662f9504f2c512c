import { Component, type ErrorInfo, type ReactNode } from "react";
import { motion } from "motion/react";
import { CircleAlert, RefreshCw } from "lucide-react";
import { Button } from "./Button";
import { DEFAULT_TWEEN } from "./motionRules";

/**
 * A screen's code could not be fetched: the browser build's files were
 * replaced by a newer build while the page was open. Only a reload of the
 * whole page reaches the new files.
 */
export class ScreenLoadError extends Error {
  constructor(cause: unknown) {
    super("A screen's code could not be fetched", { cause });
    this.name = "ScreenLoadError";
  }
}

type Props = {
  /** The route shown: another route gets a fresh attempt at drawing. */
  resetKey: string;
  children: ReactNode;
};

type State = {
  error: unknown;
  resetKey: string;
};

/**
 * Keeps a screen that fails while drawing (an answer with a shape the screen
 * did not expect) from blanking the window: the panel stands in the screen's
 * place inside the layout, the sidebar keeps working, and the detail goes to
 * the developer log.
 */
export class ScreenErrorBoundary extends Component<Props, State> {
  state: State = { error: null, resetKey: this.props.resetKey };

  static getDerivedStateFromError(error: unknown): Partial<State> {
    // `null` is what "no error" looks like here; a thrown null still counts.
    return { error: error ?? new Error(String(error)) };
  }

  static getDerivedStateFromProps(props: Props, state: State): Partial<State> | null {
    return props.resetKey === state.resetKey ? null : { error: null, resetKey: props.resetKey };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error("Screen failed to draw:", error, info.componentStack);
  }

  private reload = () => {
    if (this.state.error instanceof ScreenLoadError) {
      window.location.reload();
      return;
    }
    // The failed screen is already gone: drawing it again creates it anew, and it loads its data again.
    this.setState({ error: null });
  };

  render() {
    const { error } = this.state;
    if (!error) return this.props.children;
    const notFetched = error instanceof ScreenLoadError;
    return (
      <ScreenErrorPanel
        title={notFetched ? "This screen could not be loaded." : "This screen could not be shown."}
        detail={
          notFetched
            ? "A newer version of Parcelwise may have been installed. Reload to fetch it."
            : "Some of its data came in a form it does not understand. Reload to load it again."
        }
        onReload={this.reload}
      />
    );
  }
}

function ScreenErrorPanel({ title, detail, onReload }: { title: string; detail: string; onReload: () => void }) {
  return (
    <div className="flex min-h-full items-center justify-center p-6">
      <motion.div
        role="alert"
        data-slot="screen-error"
        className="flex w-full max-w-md flex-col items-center gap-4 rounded-xl border border-error/30 bg-bg-card p-8 text-center shadow-xl"
        initial={{ opacity: 0 }}
        animate={{ opacity: 1 }}
        transition={DEFAULT_TWEEN}
      >
        <CircleAlert className="size-12 text-error" aria-hidden="true" />
        <div>
          <h1 className="text-xl font-bold text-text-primary">{title}</h1>
          <p className="mt-2 text-sm text-text-secondary">{detail}</p>
        </div>
        <Button onClick={onReload}>
          <RefreshCw className="size-4" aria-hidden="true" />
          Reload
        </Button>
      </motion.div>
    </div>
  );
}
