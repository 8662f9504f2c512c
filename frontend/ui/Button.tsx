import type { ComponentProps } from "react";
import { motion, type HTMLMotionProps } from "motion/react";
import { cn } from "./cn";

export type ButtonVariant = "primary" | "secondary" | "danger" | "ghost" | "outline";
export type ButtonSize = "sm" | "md" | "lg";

export type ButtonProps = ComponentProps<"button"> & {
  variant?: ButtonVariant;
  size?: ButtonSize;
  loading?: boolean;
};

const VARIANTS: Record<ButtonVariant, string> = {
  primary: "bg-pw-yellow text-black hover:bg-pw-yellow-hover focus:ring-pw-yellow shadow-lg shadow-pw-yellow/20",
  secondary: "bg-dark-tertiary text-white border border-border hover:bg-dark-hover focus:ring-border focus-visible:ring-pw-yellow",
  danger: "bg-accent-red text-white hover:opacity-90 focus:ring-accent-red shadow-lg shadow-accent-red/20",
  ghost: "bg-transparent text-zinc-400 hover:text-white hover:bg-dark-tertiary focus:ring-border focus-visible:ring-pw-yellow",
  outline: "bg-transparent text-pw-yellow border border-pw-yellow hover:bg-pw-yellow hover:text-black focus:ring-pw-yellow",
};

const SIZES: Record<ButtonSize, string> = {
  sm: "px-3 py-1.5 text-xs",
  md: "px-5 py-2.5 text-sm",
  lg: "px-6 py-3 text-base",
};

const SCALE_SPRING = { type: "spring", stiffness: 550, damping: 30, mass: 1 } as const;

function Spinner() {
  return (
    <svg className="size-4 shrink-0 animate-spin" viewBox="0 0 24 24" fill="none" aria-hidden="true" data-testid="button-spinner">
      <circle className="opacity-25" cx="12" cy="12" r="10" stroke="currentColor" strokeWidth="4" />
      <path
        className="opacity-75"
        fill="currentColor"
        d="M4 12a8 8 0 018-8V0C5.373 0 0 5.373 0 12h4zm2 5.291A7.962 7.962 0 014 12H0c0 3.042 1.135 5.824 3 7.938l3-2.647z"
      />
    </svg>
  );
}

export function Button({
  variant = "primary",
  size = "md",
  loading = false,
  disabled = false,
  className,
  children,
  type = "button",
  ...rest
}: ButtonProps) {
  const inactive = disabled || loading;
  return (
    <motion.button
      {...(rest as HTMLMotionProps<"button">)}
      type={type}
      data-variant={variant}
      disabled={inactive}
      aria-busy={loading || undefined}
      whileHover={inactive ? undefined : { scale: 1.02 }}
      whileTap={inactive ? undefined : { scale: 0.98 }}
      transition={SCALE_SPRING}
      className={cn(
        "inline-flex items-center justify-center gap-2 rounded-lg font-semibold",
        "transition-[color,background-color,border-color,box-shadow,opacity] duration-200",
        "focus:outline-none focus:ring-2 focus:ring-offset-2 focus:ring-offset-dark-primary",
        VARIANTS[variant],
        SIZES[size],
        "disabled:cursor-not-allowed disabled:opacity-50",
        className,
      )}
    >
      {loading && <Spinner />}
      {children}
    </motion.button>
  );
}
