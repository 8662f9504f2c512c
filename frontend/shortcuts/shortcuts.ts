/**
 * The keyboard's commands, the keys that give them and one channel that
 * carries them to whichever screen acts on them. The shell's menu bar sends
 * the same commands through `window.parcelwiseCommand`, so a menu entry and its
 * accelerator always do the same thing.
 */

export const COMMANDS = [
  "focus-search",
  "new-listing",
  "go-dashboard",
  "go-listings",
  "go-templates",
  "go-analytics",
  "go-settings",
  "show-shortcuts",
  "focus-next",
  "focus-previous",
  "toggle-focused",
  "open-focused",
  "delete-focused",
  "go-back",
] as const;

export type Command = (typeof COMMANDS)[number];

/** The screens that Ctrl+1 to Ctrl+5 open, in the sidebar's order. */
export const SCREEN_COMMANDS: ReadonlyArray<{ command: Command; path: string }> = [
  { command: "go-dashboard", path: "/" },
  { command: "go-listings", path: "/listings" },
  { command: "go-templates", path: "/templates" },
  { command: "go-analytics", path: "/analytics" },
  { command: "go-settings", path: "/settings" },
];

/** What the shortcut sheet lists, in its order. */
export const SHORTCUT_SHEET: ReadonlyArray<{ keys: string[]; what: string }> = [
  { keys: ["/", "Ctrl+F"], what: "Search" },
  { keys: ["Ctrl+N"], what: "New listing" },
  { keys: ["Ctrl+1"], what: "Dashboard" },
  { keys: ["Ctrl+2"], what: "Listings" },
  { keys: ["Ctrl+3"], what: "Templates" },
  { keys: ["Ctrl+4"], what: "Analytics" },
  { keys: ["Ctrl+5"], what: "Settings" },
  { keys: ["↑", "↓"], what: "Move through the table's rows" },
  { keys: ["Space"], what: "Select or clear the row" },
  { keys: ["Enter"], what: "Open the row's details" },
  { keys: ["Delete"], what: "Delete the row's listing" },
  { keys: ["Esc", "Alt+←"], what: "Back to Listings from a listing's details" },
  { keys: ["Ctrl+Enter"], what: "Save or send the open dialog" },
  { keys: ["?"], what: "Show these shortcuts" },
];

type KeyLike = Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey" | "target">;

const TEXT_INPUT_TYPES = new Set(["text", "search", "email", "number", "password", "tel", "url", "date", "time", "datetime-local", "month", "week"]);

/** Where typing goes: a key there belongs to the field. */
function isTextField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable || target.closest("[contenteditable]:not([contenteditable='false'])")) return true;
  if (target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement) return true;
  return target instanceof HTMLInputElement && TEXT_INPUT_TYPES.has(target.type || "text");
}

/** A control that Space and Enter already work (a button, a box, a link, a menu entry). */
function isControl(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.closest("button, a[href], input, select, textarea, [role='menu'], [role='menuitem']") !== null;
}

/** A control that the arrows already work (a drop-down, a menu). */
function usesArrows(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.closest("select, [role='menu'], [role='menuitem'], [role='listbox']") !== null;
}

const CTRL_KEYS: Record<string, Command> = {
  f: "focus-search",
  n: "new-listing",
  "1": "go-dashboard",
  "2": "go-listings",
  "3": "go-templates",
  "4": "go-analytics",
  "5": "go-settings",
};

const TABLE_KEYS: Record<string, Command> = {
  ArrowDown: "focus-next",
  ArrowUp: "focus-previous",
  " ": "toggle-focused",
  Enter: "open-focused",
  Delete: "delete-focused",
};

/**
 * The command a key press gives, or null when the key belongs to someone
 * else: a text field being typed in, a focused control, an open dialog.
 * Ctrl combinations are commands even in a field, as users expect of them.
 */
export function commandForKey(event: KeyLike, dialogOpen = false): Command | null {
  if (event.altKey) {
    // Alt+Left is the browser's Back, also in a field, where plain Left moves the caret.
    const back = event.key === "ArrowLeft" && !event.ctrlKey && !event.metaKey && !event.shiftKey;
    return back && !dialogOpen ? "go-back" : null;
  }
  if (event.ctrlKey || event.metaKey) {
    if (event.shiftKey || dialogOpen) return null;
    return CTRL_KEYS[event.key.toLowerCase()] ?? null;
  }
  if (dialogOpen || isTextField(event.target)) return null;
  if (event.key === "Escape") return event.shiftKey ? null : "go-back";
  if (event.key === "?") return "show-shortcuts";
  if (event.key === "/") return "focus-search";
  if (event.shiftKey) return null;
  const table = TABLE_KEYS[event.key];
  if (!table) return null;
  // A ticked box keeps the focus after a click; the arrows and Delete still move and act from there.
  const native = event.key === " " || event.key === "Enter" ? isControl(event.target) : usesArrows(event.target);
  return native ? null : table;
}

const EVENT = "parcelwise:command";

/** Sends a command to every screen listening. */
export function runCommand(command: Command): void {
  window.dispatchEvent(new CustomEvent<Command>(EVENT, { detail: command }));
}

/** Calls `handler` for every command; answers the way to stop. */
export function listenForCommands(handler: (command: Command) => void): () => void {
  const listener = (event: Event) => handler((event as CustomEvent<Command>).detail);
  window.addEventListener(EVENT, listener);
  return () => window.removeEventListener(EVENT, listener);
}

export function isCommand(value: unknown): value is Command {
  return typeof value === "string" && (COMMANDS as readonly string[]).includes(value);
}

// Ctrl+N opens the new-listing dialog of the Listings screen while that
// screen is shown; elsewhere it opens the Listings screen first, and the
// dialog once the screen is there.
let newListingDialog: (() => void) | null = null;
let pendingNewListing = false;

/**
 * The Listings screen offers its new-listing dialog from its commit until it
 * leaves (layout effects), so a command never reaches a screen that is gone
 * or misses one that is shown. Answers the way to withdraw the offer.
 */
export function offerNewListingDialog(open: () => void): () => void {
  newListingDialog = open;
  return () => {
    if (newListingDialog === open) newListingDialog = null;
  };
}

/** Opens the shown Listings screen's new-listing dialog; false when that screen is not shown. */
export function openNewListingDialog(): boolean {
  if (!newListingDialog) return false;
  newListingDialog();
  return true;
}

export function requestNewListingLater(): void {
  pendingNewListing = true;
}

/** Whether a new listing was asked for before the Listings screen was shown; asking clears it. */
export function takeNewListingRequest(): boolean {
  const pending = pendingNewListing;
  pendingNewListing = false;
  return pending;
}
