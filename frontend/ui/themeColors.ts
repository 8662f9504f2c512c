// Theme colours for the few places that take a colour value rather than a
// class (a beam's gradient, an inline style). They read the theme's own
// custom properties, so the tokens stay defined once in theme.css.
export const THEME_COLORS = {
  pwYellow: "var(--color-pw-yellow)",
} as const;
