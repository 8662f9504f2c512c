import { useState, type ReactNode } from "react";

/** A dialog's select or text area, drawn like the kit's Input. */
export const FIELD =
  "w-full rounded-lg border border-border bg-bg-tertiary px-3 py-2 text-text-primary focus:border-pw-yellow focus:outline-none";
export const FIELD_INVALID = "border-error";

export type FieldErrorProps = { id: string; children?: ReactNode };

/** A check's message, under its field. */
export function FieldError({ id, children }: FieldErrorProps) {
  if (!children) return null;
  return (
    <p id={id} className="mt-1 text-xs text-error">
      {children}
    </p>
  );
}

export type DialogAlertProps = { children?: ReactNode };

/** The service's refusal, inside the dialog, above its buttons. */
export function DialogAlert({ children }: DialogAlertProps) {
  if (!children) return null;
  return (
    <p role="alert" className="rounded-lg border border-error/30 bg-error/10 px-3 py-2 text-sm text-error">
      {children}
    </p>
  );
}

/** A new form for each opening: the Modal keeps its content while it fades out. */
export function useOpening(isOpen: boolean): number {
  const [opening, setOpening] = useState(0);
  const [wasOpen, setWasOpen] = useState(isOpen);
  if (isOpen !== wasOpen) {
    setWasOpen(isOpen);
    if (isOpen) setOpening(opening + 1);
  }
  return opening;
}
