import { useEffect, useMemo, useState } from "react";
import { ApiError, listingsApi, type ImportAnswer } from "../../../api/client";
import type { Listing } from "../../../api/records";
import { Button } from "../../../ui/Button";
import { nounFor } from "../../../ui/format";
import { Label } from "../../../ui/Label";
import { Modal } from "../../../ui/Modal";
import {
  IMPORT_MEMBERS,
  changeText,
  checkRows,
  guessColumns,
  holdListings,
  importPlanText,
  parseCsv,
  type CheckedRows,
  type ImportMember,
  type ImportRow,
  type ParsedCsv,
} from "./listingCsv";

const PREVIEW_ROWS = 200;
const NO_LISTINGS: readonly Listing[] = [];

type RowErrors = Map<number, string[]>;

/** The service's bad rows from an import refusal, by 0-based row. */
function serviceRowErrors(error: unknown): RowErrors {
  const errors: RowErrors = new Map();
  const rows = error instanceof ApiError ? (error.body as { rows?: unknown } | undefined)?.rows : undefined;
  if (!Array.isArray(rows)) return errors;
  for (const entry of rows as { row?: unknown; message?: unknown }[]) {
    if (typeof entry?.row !== "number") continue;
    errors.set(entry.row, [...(errors.get(entry.row) ?? []), String(entry.message ?? "Refused")]);
  }
  return errors;
}

type PreviewRow = ImportRow & { index: number };

/**
 * The rows the preview shows: those with problems first, then the updates,
 * the new listings and the rows that change nothing, each group in file
 * order; so a few changed prices in a long file are never past its end.
 */
function previewRows(rows: readonly ImportRow[], serviceErrors: RowErrors): PreviewRow[] {
  const troubled: PreviewRow[] = [];
  const updates: PreviewRow[] = [];
  const creates: PreviewRow[] = [];
  const unchanged: PreviewRow[] = [];
  for (let index = 0; index < rows.length && troubled.length < PREVIEW_ROWS; index++) {
    const refused = serviceErrors.get(index);
    const problems = refused ? [...rows[index].problems, ...refused] : rows[index].problems;
    const target = rows[index].target;
    const group = problems.length > 0 ? troubled : !target ? creates : target.changes.length > 0 ? updates : unchanged;
    if (group.length < PREVIEW_ROWS) group.push({ ...rows[index], problems, index });
  }
  return [...troubled, ...updates, ...creates, ...unchanged].slice(0, PREVIEW_ROWS);
}

/** What the row will do to the listings, as the preview's Change column says it. */
function RowChange({ row }: { row: ImportRow }) {
  if (!row.target) return <span className="text-text-secondary">New listing</span>;
  if (row.target.changes.length === 0) return <span className="text-text-muted">No change</span>;
  return <span className="text-text-primary">{row.target.changes.map(changeText).join("; ")}</span>;
}

/**
 * Choose a CSV file, map its columns to listing members, see every row's
 * problems and what it will update or create, then import all rows in one
 * request: the service stores all or none.
 */
export function ImportListingsDialog({
  isOpen,
  onClose,
  onImported,
  listings = NO_LISTINGS,
}: {
  isOpen: boolean;
  onClose: () => void;
  onImported: (answer: ImportAnswer) => void;
  /** The listings the screen holds: the preview tells a row that names one of them (by id, else listingId) as an update. */
  listings?: readonly Listing[];
}) {
  const [file, setFile] = useState<ParsedCsv | null>(null);
  const [reading, setReading] = useState<number | null>(null);
  const [mapping, setMapping] = useState<(ImportMember | null)[]>([]);
  const [failure, setFailure] = useState<string | null>(null);
  const [serviceErrors, setServiceErrors] = useState<RowErrors>(new Map());
  const [sending, setSending] = useState(false);
  const [checked, setChecked] = useState<CheckedRows | null>(null);
  const [checking, setChecking] = useState<number | null>(null);

  const held = useMemo(() => holdListings(listings), [listings]);

  // Checked anew whenever the columns are mapped anew or the screen's
  // listings change; an older run stops.
  useEffect(() => {
    setChecked(null);
    if (!file) return;
    const stop = new AbortController();
    setChecking(0);
    void checkRows(file.rows, mapping, setChecking, stop.signal, held).then((result) => {
      if (!result) return;
      setChecked(result);
      setChecking(null);
    });
    return () => stop.abort();
  }, [file, mapping, held]);

  const shownRows = useMemo(() => (checked ? previewRows(checked.rows, serviceErrors) : []), [checked, serviceErrors]);
  let problemRows = checked?.problemRows ?? 0;
  for (const index of serviceErrors.keys()) {
    if (checked && checked.rows[index]?.problems.length === 0) problemRows++;
  }

  // Until the checks say otherwise, every row is a new listing, as a file without ids always is.
  const everyRowCreates = !checked || checked.plan.creates === checked.rows.length;

  const close = () => {
    setFile(null);
    setMapping([]);
    setChecking(null);
    setFailure(null);
    setServiceErrors(new Map());
    onClose();
  };

  const choose = async (chosen: File | undefined) => {
    if (!chosen) return;
    setFailure(null);
    setServiceErrors(new Map());
    setReading(0);
    try {
      const parsed = await parseCsv(chosen, setReading);
      if (parsed.rows.length === 0) throw new Error("The file has no rows below its header");
      if (parsed.rows.length > 10_000) throw new Error("At most 10,000 listings can be imported at once");
      setFile(parsed);
      setMapping(guessColumns(parsed.headers));
    } catch (error) {
      setFile(null);
      setFailure(error instanceof Error ? error.message : "The file could not be read");
    } finally {
      setReading(null);
    }
  };

  const send = async () => {
    if (!checked) return;
    setSending(true);
    setFailure(null);
    try {
      const answer = await listingsApi.importListings(checked.rows.map((row) => row.listing));
      const stored = Array.isArray(answer.listings) ? answer.listings : [];
      onImported({
        created: typeof answer.created === "number" ? answer.created : stored.length,
        updated: typeof answer.updated === "number" ? answer.updated : 0,
        listings: stored,
      });
      close();
    } catch (error) {
      console.error("Failed to import listings:", error);
      const rows = serviceRowErrors(error);
      setServiceErrors(rows);
      setFailure(
        rows.size > 0
          ? `Nothing was imported: ${rows.size} ${rows.size === 1 ? "row was" : "rows were"} refused`
          : `Nothing was imported: ${error instanceof Error ? error.message : "the service could not be reached"}`,
      );
    } finally {
      setSending(false);
    }
  };

  return (
    <Modal isOpen={isOpen} onClose={close} title="Import Listings" className="max-w-4xl">
      <div className="flex flex-col gap-4">
        <div>
          <Label htmlFor="import-file" className="mb-2 block text-sm text-text-secondary">
            CSV file
          </Label>
          <input
            id="import-file"
            type="file"
            accept=".csv,text/csv"
            className="text-sm text-text-secondary file:mr-3 file:rounded-lg file:border file:border-border file:bg-bg-tertiary file:px-3 file:py-1.5 file:text-text-primary"
            onChange={(event) => void choose(event.target.files?.[0])}
          />
          {reading !== null && <p className="mt-2 text-sm text-text-muted">Reading… {reading.toLocaleString("en-US")} rows</p>}
          {file && checking !== null && (
            <p className="mt-2 text-sm text-text-muted">
              Checking… {checking.toLocaleString("en-US")} of {file.rows.length.toLocaleString("en-US")} rows
            </p>
          )}
        </div>

        {file && (
          <>
            <fieldset className="grid grid-cols-1 gap-3 md:grid-cols-3">
              <legend className="mb-2 text-sm text-text-secondary">Columns</legend>
              {file.headers.map((header, column) => (
                <label key={column} className="flex flex-col gap-1 text-sm text-text-primary">
                  <span className="truncate">{header || `Column ${column + 1}`}</span>
                  <select
                    aria-label={`Column ${header || column + 1}`}
                    value={mapping[column] ?? ""}
                    onChange={(event) => {
                      const member = (event.target.value || null) as ImportMember | null;
                      setServiceErrors(new Map());
                      setMapping((current) => current.map((old, index) => (index === column ? member : old === member ? null : old)));
                    }}
                    className="rounded-lg border border-border bg-bg-tertiary px-3 py-2 text-text-primary focus:border-pw-yellow focus:outline-none"
                  >
                    <option value="">(skip)</option>
                    {IMPORT_MEMBERS.map((member) => (
                      <option key={member} value={member}>
                        {member}
                      </option>
                    ))}
                  </select>
                </label>
              ))}
            </fieldset>

            {checked && (
              <p className="text-sm text-text-secondary" aria-live="polite">
                {file.rows.length.toLocaleString("en-US")} {nounFor(file.rows.length, "row")};{" "}
                {problemRows === 0 ? "no problems found" : `${problemRows.toLocaleString("en-US")} with problems (listed first)`}
              </p>
            )}
            {checked && !everyRowCreates && (
              <p className="text-sm text-text-primary" aria-live="polite">
                {importPlanText(checked.plan)}
              </p>
            )}
            {checked && (
              <div className="max-h-72 overflow-auto rounded-lg border border-border">
                <table className="w-full text-left text-sm" aria-label="Import preview">
                  <thead className="bg-bg-tertiary text-text-secondary">
                    <tr>
                      <th className="px-3 py-2">Row</th>
                      <th className="px-3 py-2">Title</th>
                      <th className="px-3 py-2">Price</th>
                      <th className="px-3 py-2">Change</th>
                      <th className="px-3 py-2">Problems</th>
                    </tr>
                  </thead>
                  <tbody>
                    {shownRows.map((row) => (
                      <tr key={row.index} data-row={row.index + 1} className="border-t border-border">
                        <td className="px-3 py-2 text-text-muted">{row.index + 1}</td>
                        <td className="max-w-xs truncate px-3 py-2 text-text-primary">{row.listing.title}</td>
                        <td className="px-3 py-2 text-text-primary">{row.listing.price}</td>
                        <td className="max-w-sm px-3 py-2">
                          <RowChange row={row} />
                        </td>
                        <td className={row.problems.length ? "px-3 py-2 text-error" : "px-3 py-2 text-success"}>
                          {row.problems.length ? row.problems.join("; ") : "OK"}
                        </td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
            )}
          </>
        )}

        {failure && (
          <p role="alert" className="text-sm text-error">
            {failure}
          </p>
        )}

        <div className="flex justify-end gap-3 border-t border-border pt-4">
          <Button variant="secondary" onClick={close}>
            Cancel
          </Button>
          <Button
            loading={sending}
            disabled={!file || !checked || checked.rows.length === 0 || checked.problemRows > 0}
            onClick={() => void send()}
          >
            Import {file ? `${file.rows.length.toLocaleString("en-US")} ` : ""}
            {nounFor(file?.rows.length ?? 0, everyRowCreates ? "Listing" : "Row")}
          </Button>
        </div>
      </div>
    </Modal>
  );
}
