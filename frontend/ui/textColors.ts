// Text colour classes by theme token, for components whose callers name the
// colour as a token ("success", "pw-yellow") rather than as a class.
export const TEXT_COLOR_BY_TOKEN = {
  "pw-yellow": "text-pw-yellow",
  success: "text-success",
  info: "text-info",
  warning: "text-warning",
  error: "text-error",
  "text-primary": "text-text-primary",
  "text-secondary": "text-text-secondary",
  "text-muted": "text-text-muted",
} as const;

export type TextColorToken = keyof typeof TEXT_COLOR_BY_TOKEN;
