import { useEffect, useRef, useState } from "react";
import { useLocation, useNavigate } from "react-router";
import { Modal } from "../ui/Modal";
import {
  SCREEN_COMMANDS,
  SHORTCUT_SHEET,
  commandForKey,
  isCommand,
  listenForCommands,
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
  useEffect(() => {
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
  // Read when a command arrives, which may be before the effects of the last navigation have run.
  const currentPath = useRef(pathname);
  currentPath.current = pathname;

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.isComposing) return;
      const command = commandForKey(event, dialogOpen());
      if (!command) return;
      // The table's keys only mean something where a table listens; elsewhere they scroll as usual.
      if (command.endsWith("-focused") || command.startsWith("focus-n") || command.startsWith("focus-p")) {
        if (!document.querySelector("[data-keyboard-table]")) return;
      }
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

  useEffect(
    () =>
      listenForCommands((command: Command) => {
        const screen = SCREEN_COMMANDS.find((entry) => entry.command === command);
        if (screen) navigate(screen.path);
        else if (command === "show-shortcuts") setSheetOpen(true);
        else if (command === "focus-search") focusSearch();
        else if (command === "new-listing" && currentPath.current !== "/listings") {
          requestNewListingLater();
          navigate("/listings");
        }
      }),
    [navigate],
  );

  return <ShortcutSheet isOpen={sheetOpen} onClose={() => setSheetOpen(false)} />;
}
