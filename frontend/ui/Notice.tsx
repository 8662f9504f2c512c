import { useCallback, useEffect, useMemo, useRef, useState, type ComponentType } from "react";
import { createPortal } from "react-dom";
import { AnimatePresence, motion } from "motion/react";
import { CircleAlert, CircleCheck, Info, X, type LucideProps } from "lucide-react";
import { cn } from "./cn";
import { DEFAULT_TWEEN } from "./motionRules";

export type NoticeTone = "success" | "error" | "info";

export type NoticeMessage = { id: number; text: string; tone: NoticeTone };

const TONES: Record<NoticeTone, { icon: ComponentType<LucideProps>; className: string }> = {
  success: { icon: CircleCheck, className: "text-success" },
  error: { icon: CircleAlert, className: "text-error" },
  info: { icon: Info, className: "text-pw-yellow" },
};

/** How long a notice stays before it goes by itself. */
export const NOTICE_MS = 8000;

/** One short confirmation or notice. */
export function Notice({
  text,
  tone = "success",
  onDismiss,
  className,
}: {
  text: string;
  tone?: NoticeTone;
  onDismiss?: () => void;
  className?: string;
}) {
  const { icon: Icon, className: toneClass } = TONES[tone];
  return (
    <div
      role="status"
      data-tone={tone}
      className={cn(
        "flex w-full items-start gap-3 rounded-lg border border-border bg-bg-card px-4 py-3 text-sm text-text-primary shadow-xl",
        className,
      )}
    >
      <Icon className={cn("mt-0.5 size-4 shrink-0", toneClass)} aria-hidden="true" />
      <p className="min-w-0 flex-1 break-words">{text}</p>
      {onDismiss && (
        <button
          type="button"
          aria-label="Dismiss"
          className="shrink-0 text-zinc-400 transition-colors hover:text-white"
          onClick={onDismiss}
        >
          <X className="size-4" aria-hidden="true" />
        </button>
      )}
    </div>
  );
}

const OFFSET_SPRING = { type: "spring", stiffness: 500, damping: 25, mass: 1 } as const;

/**
 * The screen's notices, stacked at the bottom right above the content and
 * below any open dialog. Each goes by itself after a while or when dismissed.
 */
export function NoticeStack({ notices, onDismiss }: { notices: readonly NoticeMessage[]; onDismiss: (id: number) => void }) {
  return createPortal(
    <div
      data-slot="notice-stack"
      className="pointer-events-none fixed bottom-4 right-4 z-40 flex w-[min(24rem,calc(100vw-2rem))] flex-col gap-2"
    >
      <AnimatePresence initial={false}>
        {notices.map((notice) => (
          <motion.div
            key={notice.id}
            layout
            className="pointer-events-auto"
            initial={{ opacity: 0, y: 10 }}
            animate={{ opacity: 1, y: 0 }}
            exit={{ opacity: 0, y: 10 }}
            transition={{ opacity: DEFAULT_TWEEN, y: OFFSET_SPRING, layout: OFFSET_SPRING }}
          >
            <Notice text={notice.text} tone={notice.tone} onDismiss={() => onDismiss(notice.id)} />
          </motion.div>
        ))}
      </AnimatePresence>
    </div>,
    document.body,
  );
}

/** A screen's notices: `show` adds one that leaves after `NOTICE_MS`. */
export function useNotices() {
  const [notices, setNotices] = useState<readonly NoticeMessage[]>([]);
  const nextId = useRef(1);
  const timers = useRef(new Map<number, ReturnType<typeof setTimeout>>());

  const dismiss = useCallback((id: number) => {
    const timer = timers.current.get(id);
    if (timer !== undefined) clearTimeout(timer);
    timers.current.delete(id);
    setNotices((current) => current.filter((notice) => notice.id !== id));
  }, []);

  const show = useCallback(
    (text: string, tone: NoticeTone = "success") => {
      const id = nextId.current++;
      setNotices((current) => [...current, { id, text, tone }]);
      timers.current.set(
        id,
        setTimeout(() => dismiss(id), NOTICE_MS),
      );
    },
    [dismiss],
  );

  useEffect(() => {
    const pending = timers.current;
    return () => {
      for (const timer of pending.values()) clearTimeout(timer);
    };
  }, []);

  return useMemo(() => ({ notices, show, dismiss }), [notices, show, dismiss]);
}
