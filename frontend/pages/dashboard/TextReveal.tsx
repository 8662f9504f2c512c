import { motion } from "motion/react";
import { Fragment } from "react";
import { cn } from "../../ui/cn";

const EASE_OUT = [0, 0, 0.58, 1] as const;
const WORD_STAGGER_SECONDS = 0.2;

export type TextRevealProps = {
  words: string;
  className?: string;
  /** Whether the words start blurred. */
  filter?: boolean;
  /** Seconds each word takes to appear; 0 means a full second. */
  duration?: number;
};

/**
 * A heading whose words fade (and sharpen) in one after another. It plays on
 * every mount, so a screen that remounts it after loading replays it.
 */
export function TextReveal({ words, className, filter = true, duration = 0.5 }: TextRevealProps) {
  const pieces = words.split(" ");
  const seconds = duration || 1;
  const hidden = filter ? { opacity: 0, filter: "blur(10px)" } : { opacity: 0 };
  const shown = filter ? { opacity: 1, filter: "blur(0px)" } : { opacity: 1 };
  return (
    <h1 className={cn("font-bold", className)}>
      {/* The inner box sets its own size, so a caller's font size never reaches the words. */}
      <span className="mt-4 block text-2xl leading-snug tracking-wide text-white">
        {pieces.map((word, index) => (
          <Fragment key={`${word}-${index}`}>
            <motion.span
              initial={hidden}
              animate={shown}
              transition={{ duration: seconds, ease: EASE_OUT, delay: index * WORD_STAGGER_SECONDS }}
            >
              {word}
            </motion.span>{" "}
          </Fragment>
        ))}
      </span>
    </h1>
  );
}
