import { useMemo } from "react";
import type { Listing } from "../../api/records";
import type { LifecycleAction } from "../../listing/listingLifecycle";
import type { ListingActions } from "./useListingsScreen";

/** The no-argument actions and the life-cycle entry of one card or row, stable while the listing and the screen's actions are. */
export function useBoundActions(listing: Listing, actions: ListingActions) {
  return useMemo(
    () => ({
      onView: () => actions.view(listing),
      onEdit: () => actions.edit(listing),
      onDelete: () => void actions.remove(listing),
      onMarkSold: () => void actions.markSold(listing),
      onAction: (action: LifecycleAction) => actions.lifecycle(listing, action),
      onRetrySync: () => actions.retrySync(listing),
    }),
    [listing, actions],
  );
}
