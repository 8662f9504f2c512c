import { useCallback, useRef, useState } from "react";
import { ApiError, settingsApi } from "../../api/client";
import { useServiceLoad } from "../../api/useServiceLoad";
import { readFeeRates } from "../../costs/costRecords";
import { failureText } from "../../ui/failureText";
import { feeRatesFrom, feeRowsFrom, validateFeeRows, type FeeRow, type FeeRowErrors } from "./feeRates";
import { useSaveSequence } from "./useSaveSequence";

/** The fee table as loaded: the rows, or why there are none. */
export type FeeLoad = { state: "loaded"; rows: FeeRow[] } | { state: "unsupported" } | { state: "failed" };

/**
 * The marketplaces' default fees: loaded apart from the switches (an older
 * service has none, and the switches must not suffer for it), changed on
 * the screen and saved with their own button.
 */
export function useFeeRates() {
  const [load, setLoad] = useState<FeeLoad>({ state: "loaded", rows: [] });
  const [errors, setErrors] = useState<Record<string, FeeRowErrors>>({});
  const [checked, setChecked] = useState(false);
  const current = useRef(load);
  current.current = load;

  const { loading, reload } = useServiceLoad<FeeLoad>({
    request: async () => ({ state: "loaded", rows: feeRowsFrom(readFeeRates(await settingsApi.getFees())) }),
    failureLog: "Failed to load fee rates:",
    failed: (error) => (error instanceof ApiError && error.status === 404 ? { state: "unsupported" } : { state: "failed" }),
    onData: (loaded) => {
      setLoad(loaded);
      setErrors({});
      setChecked(false);
    },
  });
  const sequence = useSaveSequence();

  const change = useCallback(
    (marketplace: string, member: "percent" | "fixed", value: string) => {
      const now = current.current;
      if (now.state !== "loaded") return;
      const rows = now.rows.map((row) => (row.marketplace === marketplace ? { ...row, [member]: value } : row));
      // Read by the next keystroke before this one's render.
      current.current = { ...now, rows };
      setLoad(current.current);
      // Once the user has tried to save, the messages follow the corrections.
      if (checked) setErrors(validateFeeRows(rows));
    },
    [checked],
  );

  /** Checks every row and saves them all; answers the first field in error, if any. */
  const save = useCallback(
    (unreadable: ReadonlySet<string>): string | undefined => {
      const now = current.current;
      if (now.state !== "loaded") return undefined;
      const found = validateFeeRows(now.rows, unreadable);
      setChecked(true);
      setErrors(found);
      const first = now.rows.find((row) => found[row.marketplace]);
      if (first) return `${first.marketplace}-${found[first.marketplace].percent ? "percent" : "fixed"}`;
      const sent = now.rows;
      void sequence.save(
        async () => {
          const stored = feeRowsFrom(readFeeRates(await settingsApi.saveFees(feeRatesFrom(sent))));
          // A field changed while the request ran stays as the user left it.
          setLoad((latest) => (latest.state === "loaded" && latest.rows === sent ? { state: "loaded", rows: stored } : latest));
        },
        (error) => {
          console.error("Failed to save fee rates:", error);
          return failureText(error);
        },
      );
      return undefined;
    },
    [sequence.save],
  );

  return { load, loading, errors, change, save, retry: reload, saving: sequence.saving, saved: sequence.saved, failure: sequence.failure };
}
