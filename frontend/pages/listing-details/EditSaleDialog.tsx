import { memo, useId, useRef, useState, type FormEvent, type Ref } from "react";
import { listingsApi } from "../../api/client";
import type { Listing } from "../../api/records";
import { Button } from "../../ui/Button";
import { cn } from "../../ui/cn";
import { failureText } from "../../ui/failureText";
import { DialogAlert, FieldError, useOpening } from "../../ui/formParts";
import { Input } from "../../ui/Input";
import { Label } from "../../ui/Label";
import { Modal } from "../../ui/Modal";
import {
  changedSaleMembers,
  saleFormFromListing,
  validateSaleForm,
  SALE_FORM_FIELDS,
  type SaleFormErrors,
  type SaleFormField,
  type SaleFormValues,
} from "./saleForm";

const LABEL = "mb-2 block";

const isListing = (value: unknown): value is Listing =>
  typeof value === "object" && value !== null && !Array.isArray(value) && typeof (value as Listing).id === "string";

function SaleForm({ listing, onCancel, onDone }: { listing: Listing; onCancel: () => void; onDone: (listing: Listing | undefined) => void }) {
  const id = useId();
  const field = (name: string) => `${id}-${name}`;
  const [values, setValues] = useState<SaleFormValues>(() => saleFormFromListing(listing));
  const [errors, setErrors] = useState<SaleFormErrors>({});
  const [checked, setChecked] = useState(false);
  const [sending, setSending] = useState(false);
  const [refusal, setRefusal] = useState<string>();
  const formRef = useRef<HTMLFormElement>(null);
  const feesRef = useRef<HTMLInputElement>(null);
  const shippingRef = useRef<HTMLInputElement>(null);

  const check = (next: SaleFormValues) =>
    validateSaleForm(listing, next, {
      fees: feesRef.current?.validity.badInput === true,
      shippingCost: shippingRef.current?.validity.badInput === true,
    });

  const change = (name: SaleFormField) => (event: { target: { value: string } }) => {
    const next = { ...values, [name]: event.target.value };
    setValues(next);
    if (checked) setErrors(check(next));
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (sending) return;
    const found = check(values);
    setChecked(true);
    setErrors(found);
    const first = SALE_FORM_FIELDS.find((name) => found[name]);
    if (first) {
      formRef.current?.querySelector<HTMLElement>(`[name="${first}"]`)?.focus();
      return;
    }
    const changes = changedSaleMembers(listing, values);
    if (Object.keys(changes).length === 0) return onDone(listing);
    setRefusal(undefined);
    setSending(true);
    try {
      const answer: unknown = await listingsApi.updateSale(listing.id, changes);
      // Saved either way; an answer this screen cannot read has the owner ask again.
      onDone(isListing(answer) ? answer : undefined);
    } catch (error) {
      console.error("Failed to record sale:", error);
      setRefusal(failureText(error));
      setSending(false);
    }
  };

  const input = (
    name: SaleFormField,
    label: string,
    extra: { type: string; placeholder?: string; ref?: Ref<HTMLInputElement>; note?: string },
  ) => (
    <div>
      <Label htmlFor={field(name)} className={LABEL}>
        {label}
      </Label>
      <Input
        ref={extra.ref}
        id={field(name)}
        name={name}
        type={extra.type}
        {...(extra.type === "number" ? { step: "0.01", min: "0" } : {})}
        placeholder={extra.placeholder}
        value={values[name]}
        onChange={change(name)}
        aria-invalid={errors[name] ? true : undefined}
        aria-describedby={[errors[name] ? field(`${name}-error`) : undefined, extra.note ? field(`${name}-note`) : undefined].filter(Boolean).join(" ") || undefined}
        className={cn(errors[name] && "ring-error")}
      />
      <FieldError id={field(`${name}-error`)}>{errors[name]}</FieldError>
      {extra.note && (
        <p id={field(`${name}-note`)} className="mt-1 text-xs text-text-muted">
          {extra.note}
        </p>
      )}
    </div>
  );

  return (
    <form ref={formRef} className="flex flex-col gap-4" noValidate onSubmit={submit}>
      <div className="grid grid-cols-2 gap-4">
        {input("soldAt", "Sold on", { type: "date" })}
        {input("soldTo", "Buyer", { type: "text", placeholder: "Optional" })}
      </div>
      <div className="grid grid-cols-2 gap-4">
        {input("fees", "Fees", {
          type: "number",
          placeholder: "0.00",
          ref: feesRef,
          note: "What the marketplace took. A sale marked without it takes the marketplace's rate from Settings.",
        })}
        {input("shippingCost", "Shipping", { type: "number", placeholder: "0.00", ref: shippingRef, note: "What you paid to ship it." })}
      </div>
      <DialogAlert>{refusal}</DialogAlert>
      <div className="flex justify-end gap-3 border-t border-border pt-4">
        <Button variant="secondary" onClick={onCancel}>
          Cancel
        </Button>
        <Button variant="primary" type="submit" loading={sending}>
          Save Sale
        </Button>
      </div>
    </form>
  );
}

export type EditSaleDialogProps = {
  /** The sold listing whose sale is edited; no listing, no dialog. */
  listing: Listing | null;
  onClose: () => void;
  /** The service's listing as saved (the same one when nothing changed), or undefined when its answer could not be read. */
  onSaved: (listing: Listing | undefined) => void;
};

/** "Edit sale": the day, the buyer, the fees and the shipping of a sold listing. */
export const EditSaleDialog = memo(function EditSaleDialog({ listing, onClose, onSaved }: EditSaleDialogProps) {
  const opening = useOpening(listing !== null);
  const [shown, setShown] = useState(listing);
  if (listing !== null && listing !== shown) setShown(listing);
  return (
    <Modal isOpen={listing !== null} onClose={onClose} title="Edit Sale" className="max-w-2xl">
      {shown && <SaleForm key={`${opening}-${shown.id}`} listing={shown} onCancel={onClose} onDone={onSaved} />}
    </Modal>
  );
});
