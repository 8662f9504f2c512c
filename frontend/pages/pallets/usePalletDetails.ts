import { useCallback, useState } from "react";
import { ApiError, palletsApi } from "../../api/client";
import type { Pallet, PalletDetails } from "../../api/records";
import { useServiceLoad } from "../../api/useServiceLoad";
import { readPalletDetails } from "../../costs/costRecords";
import { samplePalletDetails } from "./samplePallets";

export type PalletLoad =
  | { state: "loading" }
  | { state: "missing" }
  | { state: "failed"; message: string }
  | { state: "loaded"; pallet: PalletDetails; sample: boolean };

const MISSING = { state: "missing" } as const;

/** Data kept with the code it was loaded for, so another code never shows this one's data. */
type Keyed = { code: string; load: PalletLoad };

async function requestPallet(code: string): Promise<PalletLoad> {
  if (code.trim() === "") return MISSING;
  try {
    return { state: "loaded", pallet: readPalletDetails(await palletsApi.get(code)), sample: false };
  } catch (error) {
    if (error instanceof ApiError && error.status === 404 && samplePalletDetails(code) === undefined) return MISSING;
    throw error;
  }
}

/**
 * A failed load: the sample pallet of that code when there is one (the list
 * showed the samples and led here), else what went wrong.
 */
function failedLoad(code: string, error: unknown): PalletLoad {
  const sample = samplePalletDetails(code);
  if (sample) return { state: "loaded", pallet: sample, sample: true };
  if (error instanceof TypeError && error.message.startsWith("The service did not answer")) {
    return { state: "failed", message: "The listing service sent an answer this screen cannot read." };
  }
  return { state: "failed", message: error instanceof ApiError ? error.message : "The listing service could not be reached." };
}

/**
 * One pallet with its items, for the details screen. A reload keeps the
 * pallet on screen until the new answer is in, so a change made here does
 * not blank the screen while the items' shares are worked out again.
 */
export function usePalletDetails(code: string) {
  const [kept, setKept] = useState<Keyed | null>(null);
  const { reload } = useServiceLoad<PalletLoad>({
    request: () => requestPallet(code),
    inputs: [code],
    failureLog: "Failed to load pallet:",
    failed: (error) => failedLoad(code, error),
    onData: (load) => setKept({ code, load }),
  });
  const load: PalletLoad = kept !== null && kept.code === code ? kept.load : { state: "loading" };

  /** An edit's answer: the pallet's own members and figures at once, its items once asked again. */
  const saved = useCallback(
    (pallet: Pallet) => {
      setKept((now) =>
        now !== null && now.load.state === "loaded" && now.load.pallet.code === pallet.code
          ? { ...now, load: { ...now.load, pallet: { ...pallet, items: now.load.pallet.items } } }
          : now,
      );
      reload();
    },
    [reload],
  );

  /** The pallet as it now stands, from outside this load (after its record was deleted). */
  const replace = useCallback((pallet: PalletDetails) => {
    setKept({ code: pallet.code, load: { state: "loaded", pallet, sample: false } });
  }, []);

  return {
    load,
    saved,
    replace,
    reload,
    /** Asks for the pallet again after it could not be loaded. */
    retry: () => {
      setKept(null);
      reload();
    },
  };
}
