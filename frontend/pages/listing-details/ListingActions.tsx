import { CircleStop, Copy, DollarSign, RotateCcw, Send, SquarePen, Tag, Trash2 } from "lucide-react";
import type { Listing } from "../../api/records";
import { allowedActions } from "../../listing/listingLifecycle";
import type { ListingOperations } from "../../listing/useListingOperations";
import { Button } from "../../ui/Button";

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

/** Editing, the transitions its status allows, and deleting. */
export function ListingActions({ listing, operations, onEdit, onChangePrice, onCrossList, onDeleted, itemSold = false }: ListingActionsProps) {
  const allowed = allowedActions(listing.status, itemSold);
  return (
    <div className="mb-6 flex flex-wrap gap-2" role="group" aria-label="Listing actions">
      <Button variant="secondary" size="sm" onClick={() => onEdit(listing)}>
        <SquarePen className="size-4" aria-hidden="true" />
        Edit Listing
      </Button>
      {allowed.publish && (
        <Button variant="secondary" size="sm" onClick={() => void operations.publish(listing)}>
          <Send className="size-4" aria-hidden="true" />
          Publish
        </Button>
      )}
      {allowed.end && (
        <Button variant="secondary" size="sm" onClick={() => void operations.end(listing)}>
          <CircleStop className="size-4" aria-hidden="true" />
          End Listing
        </Button>
      )}
      {allowed.relist && (
        <Button variant="secondary" size="sm" onClick={() => void operations.relist(listing)}>
          <RotateCcw className="size-4" aria-hidden="true" />
          Relist
        </Button>
      )}
      {allowed.changePrice && (
        <Button variant="secondary" size="sm" onClick={() => onChangePrice(listing)}>
          <Tag className="size-4" aria-hidden="true" />
          Change Price
        </Button>
      )}
      {allowed.crossList && (
        <Button variant="secondary" size="sm" onClick={() => onCrossList(listing)}>
          <Copy className="size-4" aria-hidden="true" />
          List on Other Marketplaces
        </Button>
      )}
      {allowed.markSold && (
        <Button variant="secondary" size="sm" className="text-success" onClick={() => void operations.markSold(listing)}>
          <DollarSign className="size-4" aria-hidden="true" />
          Mark as Sold
        </Button>
      )}
      <Button
        variant="ghost"
        size="sm"
        className="text-error hover:bg-error/10 hover:text-error"
        onClick={async () => {
          if (await operations.remove(listing)) onDeleted();
        }}
      >
        <Trash2 className="size-4" aria-hidden="true" />
        Delete
      </Button>
    </div>
  );
}
