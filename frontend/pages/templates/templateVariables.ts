// Title and description patterns mark their variable parts as a name in
// double braces: "{{brand}} {{model}}". A name may have spaces around it
// ("{{ brand }}" is brand); braces that are never closed, or that hold
// nothing but spaces, are plain text.
const PLACEHOLDER = /\{\{([^{}]*)\}\}/g;

function placeholderName(inner: string): string | undefined {
  const name = inner.trim();
  return name === "" ? undefined : name;
}

/** The variable names of the patterns, each once, in the order they first appear. */
export function templateVariables(...patterns: readonly string[]): string[] {
  const names = new Set<string>();
  for (const pattern of patterns) {
    for (const match of pattern.matchAll(PLACEHOLDER)) {
      const name = placeholderName(match[1]);
      if (name !== undefined) names.add(name);
    }
  }
  return [...names];
}

/** The pattern with every variable replaced by its value; a variable without a value becomes empty. */
export function fillTemplate(pattern: string, values: Readonly<Record<string, string>>): string {
  return pattern.replace(PLACEHOLDER, (whole, inner: string) => {
    const name = placeholderName(inner);
    if (name === undefined) return whole;
    return Object.hasOwn(values, name) ? values[name] : "";
  });
}

/** A listing title is one line: the filled title pattern without line breaks or doubled spaces. */
export function fillTitle(pattern: string, values: Readonly<Record<string, string>>): string {
  return fillTemplate(pattern, values).replace(/\s+/g, " ").trim();
}

/**
 * A listing description from its pattern: a line made only of variables
 * that were left empty is dropped, rather than leaving a gap in the text.
 */
export function fillDescription(pattern: string, values: Readonly<Record<string, string>>): string {
  return pattern
    .split("\n")
    .filter((line) => {
      if (templateVariables(line).length === 0) return true;
      return fillTemplate(line, values).trim() !== "";
    })
    .map((line) => fillTemplate(line, values))
    .join("\n");
}

/** True when the pattern opens "{{" that no "}}" closes. */
export function hasUnclosedBraces(pattern: string): boolean {
  return pattern.replace(PLACEHOLDER, "").includes("{{");
}
