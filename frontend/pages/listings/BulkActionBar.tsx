import { useCallback, useRef, useState, type FormEvent, type RefObject } from "react";
import { AnimatePresence, motion } from "motion/react";
import { X } from "lucide-react";
import type { BatchAction } from "../../api/client";
import type { Listing } from "../../api/records";
import { Button } from "../../ui/Button";
import { Input } from "../../ui/Input";
import { Label } from "../../ui/Label";
import { Modal } from "../../ui/Modal";
import { nounFor } from "../../ui/format";
import { DEFAULT_TWEEN } from "../../ui/motionRules";
import { useSettlingControl } from "../../ui/useSettlingControl";
import { PROGRESS_STEP, readPriceChange, runBulkAction, type BulkPriceChange, type BulkRefusal, type BulkStep } from "./bulkActions";
import { allowedActions, itemHasSold } from "../../listing/listingLifecycle";

export type BulkActionBarProps = {
  /** The ticked listings, in the order they are shown. */
  selected: readonly Listing[];
  /** Applies one answered batch to the screen's listings. */
  onStep: (step: BulkStep) => void;
  /** The action ended: what was refused stays ticked, the rest is unticked. */
  onFinished: (refusedIds: string[]) => void;
  onClear: () => void;
  /** Every visible listing, of which some are ticked; absent once all are. */
  visibleCount?: number;
  onSelectAll?: () => void;
  notify: (text: string, tone?: "success" | "error" | "info") => void;
  /** The items of which some listing is sold: their other listings do not count for Publish or Relist. */
  sold?: ReadonlySet<string>;
  /** An element after the list that the bar keeps as tall as itself while shown, so the bar hides no listing. */
  endSpaceRef?: RefObject<HTMLElement | null>;
};

/** The bar's distance from the bottom of the view (bottom-4). */
const BAR_OFFSET = 16;

/**
 * Keeps `endSpace` as tall as the bar and its distance from the bottom, for as
 * long as the bar is drawn; returns the bar's ref.
 */
function useEndSpace(endSpace: RefObject<HTMLElement | null> | undefined) {
  const observer = useRef<ResizeObserver | null>(null);
  return useCallback(
    (bar: HTMLElement | null) => {
      const space = endSpace?.current;
      observer.current?.disconnect();
      observer.current = null;
      if (!space) return;
      const fit = () => (space.style.height = bar ? `${bar.offsetHeight + BAR_OFFSET}px` : "0px");
      fit();
      if (bar && typeof ResizeObserver !== "undefined") {
        observer.current = new ResizeObserver(fit);
        observer.current.observe(bar);
      }
    },
    [endSpace],
  );
}

const DONE: Record<BatchAction, string> = {
  publish: "Published",
  end: "Ended",
  relist: "Relisted",
  price: "Repriced",
  delete: "Deleted",
};

function listingsNoun(count: number): string {
  return `${count.toLocaleString("en-US")} ${nounFor(count, "listing")}`;
}

type Refused = BulkRefusal & { title: string };

function ChangePriceForm({ count, onSubmit, onCancel }: { count: number; onSubmit: (change: BulkPriceChange) => void; onCancel: () => void }) {
  const [mode, setMode] = useState<"amount" | "percent">("percent");
  const [text, setText] = useState("");
  const [error, setError] = useState<string | null>(null);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    const change = readPriceChange(text, mode);
    if ("error" in change) setError(change.error);
    else onSubmit(change);
  };
  return (
    <form className="flex flex-col gap-4" onSubmit={submit} noValidate>
      <p className="text-sm text-text-secondary">Change the price of {listingsNoun(count)}.</p>
      <div role="radiogroup" aria-label="Change by" className="flex gap-4 text-sm text-text-primary">
        {(["percent", "amount"] as const).map((choice) => (
          <label key={choice} className="flex items-center gap-2">
            <input type="radio" name="bulk-price-mode" checked={mode === choice} onChange={() => setMode(choice)} className="accent-pw-yellow" />
            {choice === "percent" ? "By percent" : "New price"}
          </label>
        ))}
      </div>
      <div>
        <Label htmlFor="bulk-price" className="mb-2 block text-sm text-text-secondary">
          {mode === "percent" ? "Change in percent (e.g. -10)" : "New price"}
        </Label>
        <Input
          id="bulk-price"
          autoFocus
          inputMode="decimal"
          value={text}
          onChange={(event) => {
            setText(event.target.value);
            setError(null);
          }}
          aria-invalid={error !== null}
          aria-describedby={error ? "bulk-price-error" : undefined}
        />
        {error && (
          <p id="bulk-price-error" role="alert" className="mt-2 text-sm text-error">
            {error}
          </p>
        )}
      </div>
      <div className="flex justify-end gap-3 border-t border-border pt-4">
        <Button variant="secondary" onClick={onCancel}>
          Cancel
        </Button>
        <Button type="submit">Change Price</Button>
      </div>
    </form>
  );
}

/** The bar over the list while listings are ticked: the count, the actions that apply, progress and refusals. */
export function BulkActionBar({
  selected,
  onStep,
  onFinished,
  onClear,
  visibleCount,
  onSelectAll,
  notify,
  sold,
  endSpaceRef,
}: BulkActionBarProps) {
  const barRef = useEndSpace(endSpaceRef);
  const [progress, setProgress] = useState<{ done: number; total: number } | null>(null);
  const [refused, setRefused] = useState<Refused[]>([]);
  const [pricing, setPricing] = useState(false);
  const [confirmingDelete, setConfirmingDelete] = useState(false);
  // One action at a time, and none from the second click of a double click:
  // when End's answer turns the bar's End into Relist, that click must not relist.
  const control = useSettlingControl();
  const busy = progress !== null || control.busy;
  const settling = control.settling || undefined;
  const count = selected.length;

  const applies = { publish: false, end: false, relist: false };
  for (const listing of selected) {
    const allowed = allowedActions(listing.status, sold !== undefined && itemHasSold(listing, sold));
    applies.publish ||= allowed.publish;
    applies.end ||= allowed.end;
    applies.relist ||= allowed.relist;
  }

  const run = (action: BatchAction, price?: BulkPriceChange) => control.start(() => runNow(action, price));
  const runNow = async (action: BatchAction, price?: BulkPriceChange) => {
    const titles = new Map(selected.map((listing) => [listing.id, listing.title]));
    const ids = selected.map((listing) => listing.id);
    setRefused([]);
    setProgress({ done: 0, total: ids.length });
    const outcome = await runBulkAction(
      action,
      ids,
      (step) => {
        onStep(step);
        setProgress({ done: step.done, total: step.total });
      },
      price,
      PROGRESS_STEP,
    );
    setProgress(null);
    setRefused(outcome.refused.map((refusal) => ({ ...refusal, title: titles.get(refusal.id) ?? refusal.id })));
    onFinished(outcome.refused.map((refusal) => refusal.id));
    const refusedText = outcome.refused.length > 0 ? `; ${listingsNoun(outcome.refused.length)} refused` : "";
    notify(`${DONE[action]} ${listingsNoun(outcome.succeeded)}${refusedText}`, outcome.refused.length > 0 ? "error" : "success");
  };

  const shown = count > 0 || busy || refused.length > 0;
  const canSelectAll = onSelectAll !== undefined && count > 0 && visibleCount !== undefined && visibleCount > count;

  return (
    <>
      {/* The bar rides on the bottom edge of the view, over the list: it takes
          no room where it stands, so ticking the first listing moves nothing
          under the pointer. Its holder has no height and sticks at 100% of
          the scroller's height. It stays before the list in the page's order,
          where Tab and a screen reader find it as they did. */}
      <div className="sticky top-full z-20 h-0">
        <AnimatePresence initial={false}>
          {shown && (
            <motion.section
              ref={barRef}
              key="bulk-bar"
              aria-label="Selected listings"
              className="absolute inset-x-0 bottom-4 rounded-lg border border-pw-yellow/40 bg-bg-card p-3 shadow-xl"
              initial={{ opacity: 0, y: 16 }}
              animate={{ opacity: 1, y: 0 }}
              exit={{ opacity: 0, y: 16 }}
              transition={DEFAULT_TWEEN}
            >
              {/* What grows goes above the buttons: the bar stands on the bottom
                  of the view, so the buttons stay where the pointer left them. */}
              {progress && (
                <div className="mb-3">
                  <div
                    role="progressbar"
                    aria-label="Bulk action progress"
                    aria-valuemin={0}
                    aria-valuemax={progress.total}
                    aria-valuenow={progress.done}
                    className="h-1.5 overflow-hidden rounded-full bg-bg-tertiary"
                  >
                    <div
                      className="h-full bg-pw-yellow transition-[width]"
                      style={{ width: `${progress.total ? (100 * progress.done) / progress.total : 0}%` }}
                    />
                  </div>
                  <p className="mt-1 text-xs text-text-muted">
                    {progress.done.toLocaleString("en-US")} of {progress.total.toLocaleString("en-US")} done
                  </p>
                </div>
              )}
              {refused.length > 0 && (
                <div className="mb-3 border-b border-border pb-3" role="region" aria-label="Refused listings">
                  <p className="text-sm text-error">{listingsNoun(refused.length)} refused; they stay selected:</p>
                  <ul className="mt-1 max-h-40 overflow-y-auto text-sm text-text-secondary">
                    {refused.slice(0, 200).map((refusal) => (
                      <li key={refusal.id}>
                        <span className="text-text-primary">{refusal.title}</span>: {refusal.message}
                      </li>
                    ))}
                    {refused.length > 200 && <li>and {(refused.length - 200).toLocaleString("en-US")} more</li>}
                  </ul>
                </div>
              )}
              <div className="flex flex-wrap items-center gap-2">
                <p className="mr-2 text-sm font-medium text-text-primary" aria-live="polite">
                  {count.toLocaleString("en-US")} selected
                </p>
                {applies.publish && (
                  <Button size="sm" variant="secondary" disabled={busy} aria-disabled={settling} onClick={() => run("publish")}>
                    Publish
                  </Button>
                )}
                {applies.end && (
                  <Button size="sm" variant="secondary" disabled={busy} aria-disabled={settling} onClick={() => run("end")}>
                    End
                  </Button>
                )}
                {applies.relist && (
                  <Button size="sm" variant="secondary" disabled={busy} aria-disabled={settling} onClick={() => run("relist")}>
                    Relist
                  </Button>
                )}
                {count > 0 && (
                  <>
                    <Button size="sm" variant="secondary" disabled={busy} aria-disabled={settling} onClick={control.guard(() => setPricing(true))}>
                      Change Price
                    </Button>
                    <Button size="sm" variant="danger" disabled={busy} aria-disabled={settling} onClick={control.guard(() => setConfirmingDelete(true))}>
                      Delete
                    </Button>
                  </>
                )}
                {/* The card view has no header box: this is its way to take every visible listing. */}
                {canSelectAll && (
                  <Button size="sm" variant="ghost" className="ml-auto" disabled={busy} aria-disabled={settling} onClick={control.guard(() => onSelectAll!())}>
                    Select All {visibleCount!.toLocaleString("en-US")}
                  </Button>
                )}
                <Button
                  size="sm"
                  variant="ghost"
                  className={canSelectAll ? undefined : "ml-auto"}
                  disabled={busy}
                  aria-disabled={settling}
                  onClick={control.guard(() => {
                    setRefused([]);
                    onClear();
                  })}
                >
                  <X className="size-4" aria-hidden="true" />
                  Clear Selection
                </Button>
              </div>
            </motion.section>
          )}
        </AnimatePresence>
      </div>

      <Modal isOpen={pricing} onClose={() => setPricing(false)} title="Change Price" className="max-w-md">
        <ChangePriceForm
          count={count}
          onCancel={() => setPricing(false)}
          onSubmit={(change) => {
            setPricing(false);
            run("price", change);
          }}
        />
      </Modal>

      <Modal isOpen={confirmingDelete} onClose={() => setConfirmingDelete(false)} title="Delete Listings" className="max-w-md">
        <p className="text-text-secondary">
          Delete {listingsNoun(count)}? This cannot be undone.
        </p>
        <div className="mt-6 flex justify-end gap-3 border-t border-border pt-4">
          <Button variant="secondary" onClick={() => setConfirmingDelete(false)}>
            Cancel
          </Button>
          <Button
            variant="danger"
            onClick={() => {
              setConfirmingDelete(false);
              run("delete");
            }}
          >
            Delete {listingsNoun(count)}
          </Button>
        </div>
      </Modal>
    </>
  );
}
