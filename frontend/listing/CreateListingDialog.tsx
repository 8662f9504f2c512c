import { memo, useId, useRef, useState, type FormEvent } from "react";
import { listingsApi } from "../api/client";
import { CONDITION_LABELS, ITEM_CONDITIONS, MARKETPLACE_LABELS, MARKETPLACES, type Listing } from "../api/records";
import { Button } from "../ui/Button";
import { CodeOptions } from "../ui/CodeOptions";
import { cn } from "../ui/cn";
import { failureText } from "../ui/failureText";
import { DialogAlert, FIELD, FIELD_INVALID, FieldError, useOpening } from "../ui/formParts";
import { Input } from "../ui/Input";
import { Label } from "../ui/Label";
import { Modal } from "../ui/Modal";
import { photosChanged } from "./photos/photoList";
import { PhotoArea } from "./photos/PhotoArea";
import { usePhotoList } from "./photos/usePhotoList";
import {
  changedMembers,
  emptyListingForm,
  listingFormFromListing,
  newListingFromForm,
  validateListingForm,
  type ListingFormErrors,
  type ListingFormField,
  type ListingFormInitialValues,
  type ListingFormValues,
} from "./listingForm";

const LABEL = "mb-2 block";

type Mode = { kind: "create" } | { kind: "edit"; listing: Listing };

function ListingForm({
  mode,
  initial,
  onCancel,
  onDone,
}: {
  mode: Mode;
  initial: ListingFormValues;
  onCancel: () => void;
  onDone: (listing: Listing) => void;
}) {
  const id = useId();
  const field = (name: string) => `${id}-${name}`;
  const [values, setValues] = useState(initial);
  const [errors, setErrors] = useState<ListingFormErrors>({});
  const [checked, setChecked] = useState(false);
  const [sending, setSending] = useState(false);
  const [refusal, setRefusal] = useState<string>();
  const formRef = useRef<HTMLFormElement>(null);
  const priceRef = useRef<HTMLInputElement>(null);
  const costRef = useRef<HTMLInputElement>(null);
  const sold = mode.kind === "edit" && mode.listing.status === "SOLD";
  const photos = usePhotoList(mode.kind === "edit" ? mode.listing.photoUrls : undefined);
  const [photoProblem, setPhotoProblem] = useState<string>();

  const check = (next: ListingFormValues) =>
    validateListingForm(next, {
      priceUnreadable: priceRef.current?.validity.badInput === true,
      costUnreadable: costRef.current?.validity.badInput === true,
    });

  const change = (name: keyof ListingFormValues) => (event: { target: { value: string } }) => {
    const next = { ...values, [name]: event.target.value };
    setValues(next);
    // Once the user has tried to send, the messages follow the corrections.
    if (checked) setErrors(check(next));
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (sending) return;
    const found = check(values);
    setChecked(true);
    setErrors(found);
    const first = Object.keys(found)[0] as ListingFormField | undefined;
    if (first) {
      formRef.current?.querySelector<HTMLElement>(`[name="${first}"]`)?.focus();
      return;
    }
    setRefusal(undefined);
    setPhotoProblem(undefined);
    setSending(true);
    // Photos still going up are waited for; one the service refused must be
    // removed first, or the listing would be saved without it unawares.
    const saved = await photos.settled();
    if ("blocked" in saved) {
      setPhotoProblem("A photo could not be uploaded. Remove it to save the listing.");
      setSending(false);
      return;
    }
    try {
      let listing: Listing;
      if (mode.kind === "create") {
        const created = newListingFromForm(values);
        if (saved.urls.length > 0) created.photoUrls = saved.urls;
        listing = await listingsApi.create(created);
      } else {
        const changes = changedMembers(mode.listing, values);
        if (sold) delete changes.price;
        if (photosChanged(mode.listing.photoUrls, saved.urls)) changes.photoUrls = saved.urls;
        // Nothing changed: nothing to send.
        listing = Object.keys(changes).length === 0 ? mode.listing : await listingsApi.update(mode.listing.id, changes);
      }
      onDone(listing);
    } catch (error) {
      console.error(mode.kind === "create" ? "Failed to create listing:" : "Failed to update listing:", error);
      setRefusal(failureText(error));
      setSending(false);
    }
  };

  const describedBy = (name: ListingFormField, extra?: string) =>
    [errors[name] ? field(`${name}-error`) : undefined, extra].filter(Boolean).join(" ") || undefined;
  const invalid = (name: ListingFormField) => (errors[name] ? true : undefined);

  // A one-line text field with its label and its message.
  const textField = (name: "title" | "pwid" | "internalPalletId", label: string, placeholder: string) => (
    <div>
      <Label htmlFor={field(name)} className={LABEL}>
        {label}
      </Label>
      <Input
        id={field(name)}
        name={name}
        placeholder={placeholder}
        value={values[name]}
        onChange={change(name)}
        aria-invalid={invalid(name)}
        aria-describedby={describedBy(name)}
        className={cn(errors[name] && "ring-error")}
      />
      <FieldError id={field(`${name}-error`)}>{errors[name]}</FieldError>
    </div>
  );

  // A choice of codes with its label and its message. A listing from the
  // service may carry a code this build does not know: it stays chosen.
  const codeField = <Code extends string>(
    name: "marketplace" | "condition",
    label: string,
    codes: readonly Code[],
    labels: Readonly<Record<Code, string>>,
  ) => (
    <div>
      <Label htmlFor={field(name)} className={LABEL}>
        {label}
      </Label>
      <select
        id={field(name)}
        name={name}
        className={cn(FIELD, errors[name] && FIELD_INVALID)}
        value={values[name]}
        onChange={change(name)}
        aria-invalid={invalid(name)}
        aria-describedby={describedBy(name)}
      >
        {!(codes as readonly string[]).includes(values[name]) && <option value={values[name]} />}
        <CodeOptions codes={codes} labels={labels} />
      </select>
      <FieldError id={field(`${name}-error`)}>{errors[name]}</FieldError>
    </div>
  );

  return (
    <form ref={formRef} className="flex flex-col gap-4" noValidate onSubmit={submit}>
      {textField("title", "Title", "Enter listing title...")}
      <div className="grid grid-cols-2 gap-4">
        {codeField("marketplace", "Marketplace", MARKETPLACES, MARKETPLACE_LABELS)}
        <div>
          <Label htmlFor={field("price")} className={LABEL}>
            Price
          </Label>
          <Input
            ref={priceRef}
            id={field("price")}
            name="price"
            type="number"
            step="0.01"
            min="0"
            placeholder="0.00"
            value={values.price}
            onChange={change("price")}
            readOnly={sold}
            aria-invalid={invalid("price")}
            aria-describedby={describedBy("price", sold ? field("price-note") : undefined)}
            className={cn(errors.price && "ring-error", sold && "cursor-not-allowed opacity-50")}
          />
          <FieldError id={field("price-error")}>{errors.price}</FieldError>
          {sold && (
            <p id={field("price-note")} className="mt-1 text-xs text-text-muted">
              This listing has sold, so its price can no longer change.
            </p>
          )}
        </div>
      </div>
      <div className="grid grid-cols-2 gap-4">
        {codeField("condition", "Condition", ITEM_CONDITIONS, CONDITION_LABELS)}
        {textField("pwid", "PWID", "PWID...")}
      </div>
      <div className="grid grid-cols-2 gap-4">
        {textField("internalPalletId", "Pallet", "Pallet code...")}
        <div>
          <Label htmlFor={field("costOfGoods")} className={LABEL}>
            Cost
          </Label>
          <Input
            ref={costRef}
            id={field("costOfGoods")}
            name="costOfGoods"
            type="number"
            step="0.01"
            min="0"
            placeholder="0.00"
            value={values.costOfGoods ?? ""}
            onChange={change("costOfGoods")}
            aria-invalid={invalid("costOfGoods")}
            aria-describedby={describedBy("costOfGoods", field("cost-note"))}
            className={cn(errors.costOfGoods && "ring-error")}
          />
          <FieldError id={field("costOfGoods-error")}>{errors.costOfGoods}</FieldError>
          <p id={field("cost-note")} className="mt-1 text-xs text-text-muted">
            Optional. The item&apos;s copies on other marketplaces share it.
          </p>
        </div>
      </div>
      <div>
        <Label htmlFor={field("description")} className={LABEL}>
          Description
        </Label>
        <textarea
          id={field("description")}
          name="description"
          rows={4}
          placeholder="Enter listing description..."
          value={values.description}
          onChange={change("description")}
          aria-invalid={invalid("description")}
          aria-describedby={describedBy("description")}
          className={cn(FIELD, "block resize-none placeholder:text-text-muted", errors.description && FIELD_INVALID)}
        />
        <FieldError id={field("description-error")}>{errors.description}</FieldError>
      </div>
      <PhotoArea photos={photos} problem={photos.items.some((item) => item.error !== undefined) ? photoProblem : undefined} />
      <DialogAlert>{refusal}</DialogAlert>
      <div className="flex justify-end gap-3 border-t border-border pt-4">
        <Button variant="secondary" onClick={onCancel}>
          Cancel
        </Button>
        <Button variant="primary" type="submit" loading={sending}>
          {mode.kind === "create" ? "Create Listing" : "Save Changes"}
        </Button>
      </div>
    </form>
  );
}

export type CreateListingDialogProps = {
  isOpen: boolean;
  onClose: () => void;
  /** Called with the service's new listing; the owner then closes the dialog. Without it the dialog asks to close. */
  onCreated?: (listing: Listing) => void;
  /** Values to start from instead of empty fields (a template's). */
  initialValues?: ListingFormInitialValues;
};

/** The "Create New Listing" dialog: checks the fields, sends them and hands back the created listing. */
export const CreateListingDialog = memo(function CreateListingDialog({
  isOpen,
  onClose,
  onCreated,
  initialValues,
}: CreateListingDialogProps) {
  const opening = useOpening(isOpen);
  return (
    <Modal isOpen={isOpen} onClose={onClose} title="Create New Listing" className="max-w-2xl">
      <ListingForm
        key={opening}
        mode={CREATE}
        initial={emptyListingForm(initialValues)}
        onCancel={onClose}
        onDone={onCreated ?? onClose}
      />
    </Modal>
  );
});

const CREATE: Mode = { kind: "create" };

export type EditListingDialogProps = {
  /** The listing to edit; no listing, no dialog. */
  listing: Listing | null;
  onClose: () => void;
  /** Called with the service's updated listing (the same one when nothing changed). */
  onSaved: (listing: Listing) => void;
};

/** The same form, prefilled, sending only what changed. */
export const EditListingDialog = memo(function EditListingDialog({ listing, onClose, onSaved }: EditListingDialogProps) {
  const opening = useOpening(listing !== null);
  // Keeps the form on screen while the dialog fades out after the listing is cleared.
  const [shown, setShown] = useState(listing);
  if (listing !== null && listing !== shown) setShown(listing);
  return (
    <Modal isOpen={listing !== null} onClose={onClose} title="Edit Listing" className="max-w-2xl">
      {shown && (
        <ListingForm
          key={`${opening}-${shown.id}`}
          mode={{ kind: "edit", listing: shown }}
          initial={listingFormFromListing(shown)}
          onCancel={onClose}
          onDone={onSaved}
        />
      )}
    </Modal>
  );
});
