import { useRef, useState, type ComponentType, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { AnimatePresence, motion } from "motion/react";
import {
  CircleStop,
  Copy,
  DollarSign,
  EllipsisVertical,
  ExternalLink,
  Eye,
  RotateCcw,
  Send,
  SquarePen,
  Tag,
  Trash2,
  type LucideProps,
} from "lucide-react";
import { marketplaceLabel, type Listing } from "../../api/records";
import { cn } from "../../ui/cn";
import { useAnchoredPopup } from "./anchoredPopup";
import { webAddress } from "../../listing/externalUrl";
import { allowedActions, type LifecycleAction } from "../../listing/listingLifecycle";

export type ListingActionMenuProps = {
  listing: Listing;
  onView: () => void;
  onEdit: () => void;
  onDelete: () => void;
  onMarkSold: () => void;
  /** The life-cycle entries; without it the menu offers none of them. */
  onAction?: (action: LifecycleAction) => void;
  /** Another listing of the item is sold: it is not offered again. */
  itemSold?: boolean;
};

/** The life-cycle entries, in menu order; each shows only where the listing's status allows it. */
const LIFECYCLE_ENTRIES: { action: LifecycleAction; label: string; icon: ComponentType<LucideProps> }[] = [
  { action: "publish", label: "Publish", icon: Send },
  { action: "end", label: "End Listing", icon: CircleStop },
  { action: "relist", label: "Relist", icon: RotateCcw },
  { action: "changePrice", label: "Change Price", icon: Tag },
  { action: "crossList", label: "List on Other Marketplaces", icon: Copy },
];

const MENU_ICON = <EllipsisVertical className="size-4 text-text-secondary" aria-hidden="true" />;
const ENTRY = "flex w-full items-center gap-2 px-4 py-2 text-left transition-colors hover:bg-bg-tertiary";

function EntryContent({ icon: Icon, children }: { icon: ComponentType<LucideProps>; children: ReactNode }) {
  return (
    <>
      <Icon className="size-4 shrink-0" aria-hidden="true" />
      {children}
    </>
  );
}

/**
 * The "..." menu at the end of a card or row. Each menu keeps its own open
 * flag, so several can be open at once; it closes only through its button or
 * by choosing an entry, never by a press elsewhere.
 */
export function ListingActionMenu({ listing, onView, onEdit, onDelete, onMarkSold, onAction, itemSold = false }: ListingActionMenuProps) {
  const [open, setOpen] = useState(false);
  // A search refills cards in place, so one menu serves one listing after
  // another. Moving to another listing closes it at once, without the fade
  // (which would show the new listing's entries on the old one's menu).
  const [shownFor, setShownFor] = useState(listing.id);
  // The pop-up's machinery is mounted on the first opening and kept for the
  // fade-out: most menus are never opened, and a keystroke should not build
  // one for every card drawn.
  const [everOpened, setEverOpened] = useState(false);
  if (shownFor !== listing.id) {
    setShownFor(listing.id);
    setOpen(false);
    setEverOpened(false);
  }
  if (open && !everOpened) setEverOpened(true);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const popupRef = useRef<HTMLDivElement>(null);
  useAnchoredPopup(open, buttonRef, popupRef);

  // The action runs first: Delete and Mark as Sold ask their question
  // synchronously, so the menu closes once the user has answered.
  const choose = (action: () => void) => () => {
    action();
    setOpen(false);
  };

  // The link itself opens the page, as a new window without opener or
  // referrer: a browser gives it a tab, the desktop shell hands it to the
  // system browser. The menu closes once the click has been handled.
  const closeAfterOpening = () => setTimeout(() => setOpen(false), 0);

  // Built only while the pop-up exists: a keystroke refills every card's menu.
  const popup = () => {
    const href = webAddress(listing.externalUrl);
    const allowed = allowedActions(listing.status, itemSold);
    return (
      <motion.div
        ref={popupRef}
        role="menu"
        aria-label="Listing actions"
        className="fixed left-0 top-0 z-10 w-48 overflow-hidden rounded-lg border border-border bg-bg-card shadow-xl"
        initial={{ opacity: 0, scale: 0.95 }}
        animate={{ opacity: 1, scale: 1 }}
        exit={{ opacity: 0, scale: 0.95 }}
      >
        <button type="button" role="menuitem" className={cn(ENTRY, "text-text-primary")} onClick={choose(onView)}>
          <EntryContent icon={Eye}>View Details</EntryContent>
        </button>
        <button type="button" role="menuitem" className={cn(ENTRY, "text-text-primary")} onClick={choose(onEdit)}>
          <EntryContent icon={SquarePen}>Edit Listing</EntryContent>
        </button>
        {href && (
          <a
            role="menuitem"
            href={href}
            target="_blank"
            rel="noopener noreferrer"
            className={cn(ENTRY, "text-text-primary")}
            onClick={closeAfterOpening}
          >
            <EntryContent icon={ExternalLink}>View on {marketplaceLabel(listing.marketplace)}</EntryContent>
          </a>
        )}
        {onAction &&
          LIFECYCLE_ENTRIES.filter(({ action }) => allowed[action]).map(({ action, label, icon }) => (
            <button
              key={action}
              type="button"
              role="menuitem"
              className={cn(ENTRY, "text-text-primary")}
              onClick={choose(() => onAction(action))}
            >
              <EntryContent icon={icon}>{label}</EntryContent>
            </button>
          ))}
        {allowed.markSold && (
          <button type="button" role="menuitem" className={cn(ENTRY, "text-success")} onClick={choose(onMarkSold)}>
            <EntryContent icon={DollarSign}>Mark as Sold</EntryContent>
          </button>
        )}
        <button type="button" role="menuitem" className={cn(ENTRY, "text-error")} onClick={choose(onDelete)}>
          <EntryContent icon={Trash2}>Delete</EntryContent>
        </button>
      </motion.div>
    );
  };

  return (
    <div className="relative">
      <button
        ref={buttonRef}
        type="button"
        aria-label="Listing actions"
        aria-haspopup="menu"
        aria-expanded={open}
        className="rounded-lg p-2 transition-colors hover:bg-bg-tertiary"
        onClick={() => setOpen((value) => !value)}
      >
        {MENU_ICON}
      </button>
      {/* Drawn at the end of the document, above the card's lifted layers and outside the table's clipping box. */}
      {(open || everOpened) && createPortal(<AnimatePresence>{open && popup()}</AnimatePresence>, document.body)}
    </div>
  );
}
