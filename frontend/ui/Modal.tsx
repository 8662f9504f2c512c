import { useId, useLayoutEffect, useRef, type KeyboardEvent, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { AnimatePresence, motion } from "motion/react";
import { X } from "lucide-react";
import { cn } from "./cn";
import { DEFAULT_TWEEN } from "./motionRules";

export type ModalProps = {
  isOpen: boolean;
  onClose: () => void;
  title?: string;
  children?: ReactNode;
  className?: string;
};

const PANEL_SPRING = { type: "spring", stiffness: 300, damping: 25, mass: 1 } as const;
const PANEL_HIDDEN = { scale: 0.95, opacity: 0, y: 20 };

const FOCUSABLE =
  'a[href], button:not(:disabled), input:not(:disabled):not([type="hidden"]), select:not(:disabled), textarea:not(:disabled), [tabindex]:not([tabindex="-1"])';

function focusablesIn(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((element) => element.getClientRects().length > 0);
}

/**
 * Keyboard use of an open dialog: the keyboard moves into it (to the first
 * control of its body unless a field took focus itself), Tab cycles inside it
 * since the page behind is out of reach, and on closing the keyboard goes
 * back to the control that opened it. The keyboard moves as the dialog is
 * committed, not after the next paint: a dialog opened by a command renders at
 * default priority, and a key pressed before its passive effects ran would
 * still go to the page behind it.
 */
function useDialogFocus(isOpen: boolean) {
  const panelRef = useRef<HTMLDivElement>(null);
  const bodyRef = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    if (!isOpen) return;
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const panel = panelRef.current;
    if (panel && !panel.contains(document.activeElement)) {
      const target = (bodyRef.current && focusablesIn(bodyRef.current)[0]) ?? focusablesIn(panel)[0] ?? panel;
      target.focus({ preventScroll: true });
    }
    return () => {
      if (opener?.isConnected) opener.focus({ preventScroll: true });
    };
  }, [isOpen]);

  const keepTabInside = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== "Tab") return;
    const items = focusablesIn(event.currentTarget);
    if (items.length === 0) {
      event.preventDefault();
      return;
    }
    const [first, last] = [items[0], items[items.length - 1]];
    const at = document.activeElement;
    if (event.shiftKey && (at === first || at === event.currentTarget)) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && at === last) {
      event.preventDefault();
      first.focus();
    }
  };
  return { panelRef, bodyRef, keepTabInside };
}

/**
 * The button Ctrl+Enter presses: the submit button of the form being typed
 * in (or of the dialog's form), else the dialog's one primary button. A
 * dialog with two primary buttons, or none, has no such key.
 */
function primaryButton(panel: HTMLElement, from: EventTarget | null): HTMLButtonElement | null {
  const form = (from instanceof Element ? from.closest("form") : null) ?? panel.querySelector("form");
  if (form && panel.contains(form)) return form.querySelector<HTMLButtonElement>('button[type="submit"]');
  const primaries = panel.querySelectorAll<HTMLButtonElement>('button[data-variant="primary"]');
  return primaries.length === 1 ? primaries[0] : null;
}

/** Ctrl+Enter (Cmd+Enter on a Mac keyboard) submits the dialog as its primary button does. */
function submitOnCtrlEnter(event: KeyboardEvent<HTMLDivElement>) {
  if (event.key !== "Enter" || !(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) return;
  const button = primaryButton(event.currentTarget, event.target);
  // A busy or refused button stays as it is; the key must not get round it.
  if (!button || button.disabled) return;
  event.preventDefault();
  button.click();
}

/**
 * A dialog above the whole window. It never closes itself: a backdrop click or the
 * close control asks the owner through `onClose`, and the owner sets `isOpen`.
 * Rendered into the body so that a transformed ancestor (a tilted card) cannot
 * capture its fixed position.
 */
export function Modal({ isOpen, onClose, title, children, className }: ModalProps) {
  const titleId = useId();
  const { panelRef, bodyRef, keepTabInside } = useDialogFocus(isOpen);
  return createPortal(
    <AnimatePresence>
      {isOpen && (
        <motion.div
          key="modal-backdrop"
          data-testid="modal-backdrop"
          className="fixed inset-0 z-50 flex items-center justify-center bg-black/80 p-4 backdrop-blur-sm"
          initial={{ opacity: 0 }}
          animate={{ opacity: 1 }}
          exit={{ opacity: 0 }}
          transition={DEFAULT_TWEEN}
          onClick={() => onClose()}
        >
          <motion.div
            ref={panelRef}
            tabIndex={-1}
            role="dialog"
            aria-modal="true"
            aria-labelledby={title ? titleId : undefined}
            className={cn(
              "w-full max-w-lg max-h-[90vh] overflow-y-auto rounded-2xl border border-border bg-dark-card shadow-2xl focus:outline-none",
              className,
            )}
            initial={PANEL_HIDDEN}
            animate={{ scale: 1, opacity: 1, y: 0 }}
            exit={PANEL_HIDDEN}
            transition={PANEL_SPRING}
            onClick={(event) => event.stopPropagation()}
            onKeyDown={(event) => {
              // Escape is the close control's key, so only a dialog with one answers it.
              if (event.key === "Escape" && title) onClose();
              keepTabInside(event);
              submitOnCtrlEnter(event);
            }}
          >
            {title ? (
              <div className="flex items-center justify-between border-b border-border p-6">
                <h2 id={titleId} className="text-xl font-semibold text-white">
                  {title}
                </h2>
                <button
                  type="button"
                  aria-label="Close"
                  className="p-1 text-zinc-400 transition-colors hover:text-white"
                  onClick={() => onClose()}
                >
                  <X className="size-5" strokeWidth={2} aria-hidden="true" />
                </button>
              </div>
            ) : null}
            <div ref={bodyRef} className="p-6">
              {children}
            </div>
          </motion.div>
        </motion.div>
      )}
    </AnimatePresence>,
    document.body,
  );
}
