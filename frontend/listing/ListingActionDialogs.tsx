import { memo, useEffect, useId, useRef, useState, type FormEvent } from "react";
import { RefreshCw } from "lucide-react";
import { ApiError, listingsApi } from "../api/client";
import { MARKETPLACES, marketplaceColor, marketplaceLabel, type Listing, type Marketplace } from "../api/records";
import { Button } from "../ui/Button";
import { cn } from "../ui/cn";
import { failureText } from "../ui/failureText";
import { formatPrice } from "../ui/format";
import { DialogAlert, FieldError, useOpening } from "../ui/formParts";
import { Input } from "../ui/Input";
import { Label } from "../ui/Label";
import { Modal } from "../ui/Modal";
import { crossListChoices, type CrossListChoice } from "./listingLifecycle";
import { priceError } from "./listingForm";

const LABEL = "mb-2 block";
const FOOTER = "flex justify-end gap-3 border-t border-border pt-4";

/** Keeps the last listing on screen while the dialog fades out after its owner cleared it. */
function useShownListing(listing: Listing | null): Listing | null {
  const [shown, setShown] = useState(listing);
  if (listing !== null && listing !== shown) setShown(listing);
  return shown;
}

/** The service refused because the listing moved on or went: the owner shows where it is now. */
const isStale = (error: unknown) => error instanceof ApiError && (error.status === 409 || error.status === 404);

function ChangePriceForm({
  listing,
  onCancel,
  onChanged,
  onStale,
}: {
  listing: Listing;
  onCancel: () => void;
  onChanged: (listing: Listing) => void;
  onStale: (listing: Listing) => void;
}) {
  const id = useId();
  const [price, setPrice] = useState(Number.isFinite(listing.price) ? String(listing.price) : "");
  const [reason, setReason] = useState("");
  const [error, setError] = useState<string>();
  const [checked, setChecked] = useState(false);
  const [sending, setSending] = useState(false);
  const [refusal, setRefusal] = useState<string>();
  const priceRef = useRef<HTMLInputElement>(null);
  const check = (text: string) => priceError(text, priceRef.current?.validity.badInput === true);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (sending) return;
    const found = check(price);
    setChecked(true);
    setError(found);
    if (found) {
      priceRef.current?.focus();
      return;
    }
    setRefusal(undefined);
    setSending(true);
    try {
      const trimmed = reason.trim();
      onChanged(await listingsApi.updatePrice(listing.id, Number(price.trim()), trimmed === "" ? undefined : trimmed));
    } catch (failure) {
      console.error("Failed to change price:", failure);
      setRefusal(failureText(failure));
      setSending(false);
      if (isStale(failure)) onStale(listing);
    }
  };

  return (
    <form className="flex flex-col gap-4" noValidate onSubmit={submit}>
      <p className="text-sm text-text-secondary">
        <span className="text-text-primary">{listing.title}</span> is listed at{" "}
        <span className="font-semibold text-pw-yellow">{formatPrice(listing.price)}</span>.
      </p>
      <div>
        <Label htmlFor={`${id}-price`} className={LABEL}>
          New Price
        </Label>
        <Input
          ref={priceRef}
          id={`${id}-price`}
          name="price"
          type="number"
          step="0.01"
          min="0"
          placeholder="0.00"
          value={price}
          onChange={(event) => {
            setPrice(event.target.value);
            if (checked) setError(check(event.target.value));
          }}
          aria-invalid={error ? true : undefined}
          aria-describedby={error ? `${id}-price-error` : undefined}
          className={cn(error && "ring-error")}
        />
        <FieldError id={`${id}-price-error`}>{error}</FieldError>
      </div>
      <div>
        <Label htmlFor={`${id}-reason`} className={LABEL}>
          Reason (optional)
        </Label>
        <Input
          id={`${id}-reason`}
          name="reason"
          placeholder="e.g. No offers after two weeks"
          maxLength={200}
          value={reason}
          onChange={(event) => setReason(event.target.value)}
        />
      </div>
      <DialogAlert>{refusal}</DialogAlert>
      <div className={FOOTER}>
        <Button variant="secondary" onClick={onCancel}>
          Cancel
        </Button>
        <Button variant="primary" type="submit" loading={sending}>
          Change Price
        </Button>
      </div>
    </form>
  );
}

export type ChangePriceDialogProps = {
  listing: Listing | null;
  onClose: () => void;
  /** The service's answer: the listing at its new price. */
  onChanged: (listing: Listing) => void;
  /** The service refused because the listing changed meanwhile: fetch it again. */
  onStale: (listing: Listing) => void;
};

export const ChangePriceDialog = memo(function ChangePriceDialog({ listing, onClose, onChanged, onStale }: ChangePriceDialogProps) {
  const opening = useOpening(listing !== null);
  const shown = useShownListing(listing);
  return (
    <Modal isOpen={listing !== null} onClose={onClose} title="Change Price">
      {shown && (
        <ChangePriceForm
          key={`${opening}-${shown.id}`}
          listing={shown}
          onCancel={onClose}
          onChanged={onChanged}
          onStale={onStale}
        />
      )}
    </Modal>
  );
});

type ItemLoad = { state: "loading" } | { state: "loaded"; listings: Listing[] } | { state: "failed" };

function CrossListForm({
  listing,
  onCancel,
  onCreated,
}: {
  listing: Listing;
  onCancel: () => void;
  onCreated: (created: Listing[]) => void;
}) {
  const [item, setItem] = useState<ItemLoad>({ state: "loading" });
  const [chosen, setChosen] = useState<readonly Marketplace[]>([]);
  const [sending, setSending] = useState(false);
  const [refusal, setRefusal] = useState<string>();

  useEffect(() => {
    let current = true;
    listingsApi.getAll({ pwid: listing.pwid }).then(
      (listings) => current && setItem({ state: "loaded", listings: Array.isArray(listings) ? listings : [] }),
      (error: unknown) => {
        console.error("Failed to load the item's listings:", error);
        if (current) setItem({ state: "failed" });
      },
    );
    return () => {
      current = false;
    };
  }, [listing.pwid]);

  const choices: CrossListChoice[] = crossListChoices(listing, item.state === "loaded" ? item.listings : [], MARKETPLACES);

  const toggle = (marketplace: Marketplace) =>
    setChosen((current) =>
      current.includes(marketplace) ? current.filter((code) => code !== marketplace) : [...current, marketplace],
    );

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (sending || chosen.length === 0) return;
    setRefusal(undefined);
    setSending(true);
    try {
      // In the marketplaces' own order, whatever order they were ticked in.
      const marketplaces = MARKETPLACES.filter((code) => chosen.includes(code));
      const created = await listingsApi.crossList(listing.id, marketplaces);
      onCreated(Array.isArray(created) ? created : []);
    } catch (error) {
      console.error("Failed to cross-list listing:", error);
      setRefusal(failureText(error));
      setSending(false);
    }
  };

  return (
    <form className="flex flex-col gap-4" noValidate onSubmit={submit}>
      <p className="text-sm text-text-secondary">
        Create draft copies of <span className="text-text-primary">{listing.title}</span> on:
      </p>
      {item.state === "loading" ? (
        <div className="flex justify-center py-6" role="status" aria-label="Loading the item's listings">
          <RefreshCw className="size-6 animate-spin text-pw-yellow" aria-hidden="true" />
        </div>
      ) : (
        <fieldset className="flex flex-col gap-2">
          <legend className="sr-only">Marketplaces</legend>
          {choices.map(({ marketplace, disabledReason }) => {
            const disabled = disabledReason !== undefined || sending;
            const reasonId = `cross-list-${marketplace}-reason`;
            return (
              <div
                key={marketplace}
                className={cn(
                  "flex items-center gap-3 rounded-lg border border-border bg-bg-tertiary px-3 py-2 text-sm transition-colors",
                  disabledReason ? "opacity-50" : "hover:border-border-hover",
                  chosen.includes(marketplace) && "border-pw-yellow",
                )}
              >
                {/* The reason stays outside the label, so the box is named by its marketplace alone. */}
                <label className={cn("flex flex-1 items-center gap-3", disabledReason ? "cursor-not-allowed" : "cursor-pointer")}>
                  <input
                    type="checkbox"
                    name="marketplaces"
                    value={marketplace}
                    className="size-4 accent-pw-yellow"
                    checked={chosen.includes(marketplace)}
                    disabled={disabled}
                    aria-describedby={disabledReason ? reasonId : undefined}
                    onChange={() => toggle(marketplace)}
                  />
                  <span
                    className="size-2 shrink-0 rounded-full"
                    style={{ backgroundColor: marketplaceColor(marketplace) }}
                    aria-hidden="true"
                  />
                  <span className="flex-1 text-text-primary">{marketplaceLabel(marketplace)}</span>
                </label>
                {disabledReason && (
                  <span id={reasonId} className="text-xs text-text-muted">
                    {disabledReason}
                  </span>
                )}
              </div>
            );
          })}
        </fieldset>
      )}
      {item.state === "failed" && (
        <p className="text-xs text-text-muted">
          The item's other listings could not be loaded; the service still refuses a marketplace where it is already listed.
        </p>
      )}
      <DialogAlert>{refusal}</DialogAlert>
      <div className={FOOTER}>
        <Button variant="secondary" onClick={onCancel}>
          Cancel
        </Button>
        <Button variant="primary" type="submit" loading={sending} disabled={chosen.length === 0}>
          Create Drafts
        </Button>
      </div>
    </form>
  );
}

export type CrossListDialogProps = {
  listing: Listing | null;
  onClose: () => void;
  /** The new drafts, in the marketplaces' order. */
  onCreated: (created: Listing[]) => void;
};

export const CrossListDialog = memo(function CrossListDialog({ listing, onClose, onCreated }: CrossListDialogProps) {
  const opening = useOpening(listing !== null);
  const shown = useShownListing(listing);
  return (
    <Modal isOpen={listing !== null} onClose={onClose} title="List on Other Marketplaces">
      {shown && <CrossListForm key={`${opening}-${shown.id}`} listing={shown} onCancel={onClose} onCreated={onCreated} />}
    </Modal>
  );
});
