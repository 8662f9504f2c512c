import { useState, type ReactNode } from "react";
import { CircleStop, Copy, DollarSign, RotateCcw, Send, SquarePen, Tag, Trash2 } from "lucide-react";
import type { Listing } from "../../api/records";
import { allowedActions } from "../../listing/listingLifecycle";
import { useListingBusy, type ListingOperations } from "../../listing/useListingOperations";
import { Button } from "../../ui/Button";
import { useSettlingControl } from "../../ui/useSettlingControl";

export type ListingActionsProps = {
  listing: Listing;
  operations: ListingOperations;
  onEdit: (listing: Listing) => void;
  onChangePrice: (listing: Listing) => void;
  onCrossList: (listing: Listing) => void;
  /** The listing was deleted. */
  onDeleted: () => void;
  /** Another listing of the item is sold: this one is not offered again. */
  itemSold?: boolean;
};

type Action = "publish" | "end" | "relist" | "markSold" | "remove";

/**
 * Editing, the transitions its status allows, and deleting. An action's
 * answer changes which buttons stand where, so the buttons take one action at
 * a time and no click for a moment after its answer: the second click of a
 * double click on End Listing must not press the Publish that took its place.
 */
export function ListingActions({ listing, operations, onEdit, onChangePrice, onCrossList, onDeleted, itemSold = false }: ListingActionsProps) {
  const allowed = allowedActions(listing.status, itemSold);
  const control = useSettlingControl();
  const busyElsewhere = useListingBusy(operations, listing.id);
  const [pressed, setPressed] = useState<Action>();

  const run = (action: Action, work: () => Promise<unknown>) => () => {
    if (busyElsewhere) return;
    if (control.start(work)) setPressed(action);
  };
  const loading = (action: Action) => control.busy && pressed === action;

  const button = (label: string, icon: ReactNode, onClick: () => void, extra: { action?: Action; className?: string } = {}) => (
    <Button
      variant="secondary"
      size="sm"
      className={extra.className}
      loading={extra.action !== undefined && loading(extra.action)}
      onClick={onClick}
    >
      {icon}
      {label}
    </Button>
  );

  return (
    <div
      className="mb-6 flex flex-wrap gap-2"
      role="group"
      aria-label="Listing actions"
      aria-disabled={control.busy || control.settling || busyElsewhere || undefined}
    >
      {button("Edit Listing", <SquarePen className="size-4" aria-hidden="true" />, control.guard(() => onEdit(listing)))}
      {allowed.publish &&
        button("Publish", <Send className="size-4" aria-hidden="true" />, run("publish", () => operations.publish(listing)), { action: "publish" })}
      {allowed.end &&
        button("End Listing", <CircleStop className="size-4" aria-hidden="true" />, run("end", () => operations.end(listing)), { action: "end" })}
      {allowed.relist &&
        button("Relist", <RotateCcw className="size-4" aria-hidden="true" />, run("relist", () => operations.relist(listing)), { action: "relist" })}
      {allowed.changePrice && button("Change Price", <Tag className="size-4" aria-hidden="true" />, control.guard(() => onChangePrice(listing)))}
      {allowed.crossList &&
        button("List on Other Marketplaces", <Copy className="size-4" aria-hidden="true" />, control.guard(() => onCrossList(listing)))}
      {allowed.markSold &&
        button("Mark as Sold", <DollarSign className="size-4" aria-hidden="true" />, run("markSold", () => operations.markSold(listing)), {
          action: "markSold",
          className: "text-success",
        })}
      <Button
        variant="ghost"
        size="sm"
        className="text-error hover:bg-error/10 hover:text-error"
        loading={loading("remove")}
        onClick={run("remove", async () => {
          if (await operations.remove(listing)) onDeleted();
        })}
      >
        <Trash2 className="size-4" aria-hidden="true" />
        Delete
      </Button>
    </div>
  );
}
