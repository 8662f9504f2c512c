import { useCallback, useState } from "react";
import { ApiError, palletsApi } from "../../api/client";
import type { Pallet, PalletDetails } from "../../api/records";
import { useServiceLoad } from "../../api/useServiceLoad";
import { readPalletDetails, readPallets } from "../../costs/costRecords";
import { failureText } from "../../ui/failureText";
import { useNotices } from "../../ui/Notice";
import { freshSamplePallets } from "./samplePallets";

/** The service's order: newest purchase first, pallets without a day last, then by code. */
export function sortPallets(pallets: readonly Pallet[]): Pallet[] {
  return [...pallets].sort((a, b) => {
    if (a.purchasedAt !== b.purchasedAt) {
      if (a.purchasedAt === undefined) return 1;
      if (b.purchasedAt === undefined) return -1;
      return a.purchasedAt < b.purchasedAt ? 1 : -1;
    }
    return a.code < b.code ? -1 : a.code > b.code ? 1 : 0;
  });
}

export function deleteQuestion(code: string): string {
  return `Are you sure you want to delete the record of pallet ${code}? Its listings keep their pallet code.`;
}

/**
 * Where a pallet stands once its record is gone: listings may still name its
 * code, and it is then listed unrecorded, with figures the service works out
 * afresh. Undefined when nothing names it any more.
 */
export async function palletAfterDelete(code: string): Promise<PalletDetails | undefined> {
  try {
    return readPalletDetails(await palletsApi.get(code));
  } catch (error) {
    if (error instanceof ApiError && error.status === 404) return undefined;
    throw error;
  }
}

/** The Pallets screen's list, its load and the seller's changes to it. */
export function usePallets() {
  const [pallets, setPallets] = useState<Pallet[]>([]);
  const notices = useNotices();
  const { loading, showingSamples, reload } = useServiceLoad({
    request: async () => readPallets(await palletsApi.getAll()),
    failureLog: "Failed to load pallets:",
    fallback: freshSamplePallets,
    onData: setPallets,
  });

  /** The service's answer to a create or an edit takes the pallet's place, in the list's order. */
  const saved = useCallback((pallet: Pallet) => {
    setPallets((now) => sortPallets([...now.filter((other) => other.code !== pallet.code), pallet]));
  }, []);

  const remove = useCallback(
    async (pallet: Pallet) => {
      if (!window.confirm(deleteQuestion(pallet.code))) return;
      try {
        await palletsApi.delete(pallet.code);
      } catch (error) {
        console.error("Failed to delete pallet:", error);
        notices.show(`Pallet ${pallet.code} was not deleted: ${failureText(error)}`, "error");
        return;
      }
      notices.show(`Deleted the record of pallet ${pallet.code}`);
      let after: Pallet | undefined;
      try {
        const details = await palletAfterDelete(pallet.code);
        if (details) {
          const { items: _items, ...listed } = details;
          after = listed;
        }
      } catch (error) {
        console.error("Failed to load pallet:", error);
        reload();
        return;
      }
      const rest = (now: Pallet[]) => now.filter((other) => other.code !== pallet.code);
      setPallets((now) => (after ? sortPallets([...rest(now), after]) : rest(now)));
    },
    [notices.show, reload],
  );

  return { pallets, loading, showingSamples, refresh: reload, saved, remove, notices };
}
