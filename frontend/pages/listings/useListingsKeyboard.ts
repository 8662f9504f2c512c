import { useEffect, useLayoutEffect, useRef } from "react";
import type { Listing } from "../../api/records";
import { listenForCommands, offerNewListingDialog, takeNewListingRequest } from "../../shortcuts/shortcuts";
import type { ListingSelection } from "./useListingSelection";
import type { ListingActions } from "./useListingsScreen";

/** The Listings screen's share of the keyboard: a new listing, and the focus row of the table. */
export function useListingsKeyboard(
  visible: readonly Listing[],
  selection: ListingSelection,
  actions: ListingActions,
  openCreateDialog: () => void,
  tableShown: boolean,
) {
  const latest = useRef({ visible, selection, actions, openCreateDialog, tableShown });
  latest.current = { visible, selection, actions, openCreateDialog, tableShown };

  useLayoutEffect(() => {
    if (takeNewListingRequest()) latest.current.openCreateDialog();
    return offerNewListingDialog(() => latest.current.openCreateDialog());
  }, []);

  useEffect(() => {
    return listenForCommands((command) => {
      const { visible, selection, actions, tableShown } = latest.current;
      if (!tableShown) return;
      const focused = visible.find((listing) => listing.id === selection.focusedId);
      if (command === "focus-next" || command === "focus-previous") {
        // Space and Enter then act on the focus row, not on the button pressed last.
        if (document.activeElement instanceof HTMLElement && document.activeElement !== document.body) document.activeElement.blur();
        selection.moveFocus(command === "focus-next" ? 1 : -1);
      }
      else if (!focused) return;
      else if (command === "toggle-focused") selection.toggle(focused.id, false);
      else if (command === "open-focused") actions.view(focused);
      else if (command === "delete-focused") void actions.remove(focused);
    });
  }, []);
}
