import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { useLocation, useNavigate } from "react-router";
import { Modal } from "../ui/Modal";
import {
  SCREEN_COMMANDS,
  SHORTCUT_SHEET,
  commandForKey,
  isCommand,
  listenForCommands,
  openNewListingDialog,
  requestNewListingLater,
  runCommand,
  type Command,
} from "./shortcuts";

declare global {
  interface Window {
    /** The shell's menu bar runs its entries through this. */
    parcelwiseCommand?: (command: string) => boolean;
  }
}

/** A screen's search field carries this attribute; "/" and Ctrl+F focus the one on screen. */
export const SEARCH_FIELD_ATTRIBUTE = "data-search-field";

/** A screen that goes back to a list carries this attribute; Escape and Alt+Left mean something only there. */
export const BACK_SCREEN_ATTRIBUTE = "data-keyboard-back";

function dialogOpen(): boolean {
  return document.querySelector("[aria-modal='true']") !== null;
}

function focusSearch(): boolean {
  const field = document.querySelector<HTMLInputElement>(`[${SEARCH_FIELD_ATTRIBUTE}]`);
  if (!field) return false;
  field.focus();
  field.select();
  return true;
}

/** The sheet that lists every shortcut. */
export function ShortcutSheet({ isOpen, onClose }: { isOpen: boolean; onClose: () => void }) {
  // Listening from the commit on: the sheet opens at default priority, and
  // Escape pressed as soon as it shows must already close it.
  useLayoutEffect(() => {
    if (!isOpen) return;
    const close = (event: KeyboardEvent) => {
      if (event.key === "Escape" || event.key === "?") {
        event.preventDefault();
        onClose();
      }
    };
    window.addEventListener("keydown", close);
    return () => window.removeEventListener("keydown", close);
  }, [isOpen, onClose]);
  return (
    <Modal isOpen={isOpen} onClose={onClose} title="Keyboard Shortcuts">
      <table className="w-full text-sm">
        <tbody>
          {SHORTCUT_SHEET.map(({ keys, what }) => (
            <tr key={what} className="border-b border-border last:border-b-0">
              <td className="py-2 pr-4 text-text-secondary">{what}</td>
              <td className="py-2 text-right">
                {keys.map((key) => (
                  <kbd
                    key={key}
                    className="ml-2 inline-block rounded-md border border-border bg-bg-tertiary px-2 py-0.5 font-mono text-xs text-text-primary"
                  >
                    {key}
                  </kbd>
                ))}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </Modal>
  );
}

/**
 * Turns key presses into commands for the whole window and carries out the
 * ones that belong to no single screen: going to a screen, the search field,
 * the shortcut sheet, and a new listing from elsewhere.
 */
export function KeyboardShortcuts() {
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const [sheetOpen, setSheetOpen] = useState(false);
  // What the window shows when a command arrives: set as each screen is
  // committed, never by a render that may yet be thrown away.
  const shown = useRef({ pathname, navigate });
  useLayoutEffect(() => {
    shown.current = { pathname, navigate };
  }, [pathname, navigate]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.isComposing) return;
      const command = commandForKey(event, dialogOpen());
      if (!command) return;
      // The table's keys only mean something where a table listens; elsewhere they scroll as usual.
      if (command.endsWith("-focused") || command.startsWith("focus-n") || command.startsWith("focus-p")) {
        if (!document.querySelector("[data-keyboard-table]")) return;
      }
      if (command === "go-back" && !document.querySelector(`[${BACK_SCREEN_ATTRIBUTE}]`)) return;
      event.preventDefault();
      runCommand(command);
    };
    window.addEventListener("keydown", onKey);
    window.parcelwiseCommand = (command: string) => {
      if (!isCommand(command)) return false;
      runCommand(command);
      return true;
    };
    return () => {
      window.removeEventListener("keydown", onKey);
      delete window.parcelwiseCommand;
    };
  }, []);

  useLayoutEffect(
    () =>
      listenForCommands((command: Command) => {
        const { pathname, navigate } = shown.current;
        const screen = SCREEN_COMMANDS.find((entry) => entry.command === command);
        if (screen) navigate(screen.path);
        else if (command === "show-shortcuts") setSheetOpen(true);
        else if (command === "focus-search") focusSearch();
        else if (command === "new-listing" && !openNewListingDialog()) {
          // The Listings screen takes the request as it arrives (or, already
          // on its way, once its chunk is here).
          requestNewListingLater();
          if (pathname !== "/listings") navigate("/listings");
        }
      }),
    [],
  );

  return <ShortcutSheet isOpen={sheetOpen} onClose={() => setSheetOpen(false)} />;
}
