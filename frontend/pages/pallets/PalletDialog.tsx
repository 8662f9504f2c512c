import { memo, useId, useRef, useState, type FormEvent } from "react";
import { palletsApi } from "../../api/client";
import { COST_SPLITS, COST_SPLIT_LABELS, type Pallet } from "../../api/records";
import { readPallet } from "../../costs/costRecords";
import { Button } from "../../ui/Button";
import { CodeOptions } from "../../ui/CodeOptions";
import { cn } from "../../ui/cn";
import { failureText } from "../../ui/failureText";
import { DialogAlert, FIELD, FIELD_INVALID, FieldError, useOpening } from "../../ui/formParts";
import { Input } from "../../ui/Input";
import { Label } from "../../ui/Label";
import { Modal } from "../../ui/Modal";
import {
  changedPalletMembers,
  emptyPalletForm,
  newPalletFromForm,
  palletFormFromPallet,
  validatePalletForm,
  PALLET_FORM_FIELDS,
  type PalletFormErrors,
  type PalletFormField,
  type PalletFormValues,
} from "./palletForm";

const LABEL = "mb-2 block";

/**
 * What the dialog does: record a new pallet (with the code of one that
 * listings name already, when given), or change a recorded one.
 */
export type PalletDialogMode = { kind: "create"; code?: string } | { kind: "edit"; pallet: Pallet };

const SPLIT_NOTES: Record<string, string> = {
  EQUAL: "Items without a cost of their own share what is left of the total equally.",
  BY_PRICE: "Items without a cost of their own share what is left of the total by their asking price.",
};

function PalletForm({ mode, onCancel, onDone }: { mode: PalletDialogMode; onCancel: () => void; onDone: (pallet: Pallet | undefined) => void }) {
  const id = useId();
  const field = (name: string) => `${id}-${name}`;
  const [values, setValues] = useState<PalletFormValues>(() =>
    mode.kind === "edit" ? palletFormFromPallet(mode.pallet) : emptyPalletForm(mode.code),
  );
  const [errors, setErrors] = useState<PalletFormErrors>({});
  const [checked, setChecked] = useState(false);
  const [sending, setSending] = useState(false);
  const [refusal, setRefusal] = useState<string>();
  const formRef = useRef<HTMLFormElement>(null);
  const costRef = useRef<HTMLInputElement>(null);
  // The code is what listings name: it stays as it is once recorded or named.
  const codeFixed = mode.kind === "edit" || mode.code !== undefined;

  const check = (next: PalletFormValues) => validatePalletForm(next, { totalCost: costRef.current?.validity.badInput === true });

  const change = (name: PalletFormField) => (event: { target: { value: string } }) => {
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
    const first = PALLET_FORM_FIELDS.find((name) => found[name]);
    if (first) {
      formRef.current?.querySelector<HTMLElement>(`[name="${first}"]`)?.focus();
      return;
    }
    setRefusal(undefined);
    setSending(true);
    try {
      let answer: unknown;
      if (mode.kind === "create") {
        answer = await palletsApi.create(newPalletFromForm(values));
      } else {
        const changes = changedPalletMembers(mode.pallet, values);
        if (Object.keys(changes).length === 0) return onDone(mode.pallet);
        answer = await palletsApi.update(mode.pallet.code, changes);
      }
      // Saved either way; an answer this screen cannot read has the owner ask again.
      onDone(readPallet(answer));
    } catch (error) {
      console.error(mode.kind === "create" ? "Failed to create pallet:" : "Failed to update pallet:", error);
      setRefusal(failureText(error));
      setSending(false);
    }
  };

  const describedBy = (name: PalletFormField, extra?: string) =>
    [errors[name] ? field(`${name}-error`) : undefined, extra].filter(Boolean).join(" ") || undefined;
  const invalid = (name: PalletFormField) => (errors[name] ? true : undefined);

  const input = (
    name: Exclude<PalletFormField, "split">,
    label: string,
    extra: { placeholder?: string; type?: string; readOnly?: boolean; note?: string } = {},
  ) => (
    <div>
      <Label htmlFor={field(name)} className={LABEL}>
        {label}
      </Label>
      <Input
        ref={name === "totalCost" ? costRef : undefined}
        id={field(name)}
        name={name}
        type={extra.type ?? "text"}
        {...(name === "totalCost" ? { step: "0.01", min: "0" } : {})}
        placeholder={extra.placeholder}
        value={values[name]}
        onChange={change(name)}
        readOnly={extra.readOnly}
        aria-invalid={invalid(name)}
        aria-describedby={describedBy(name, extra.note ? field(`${name}-note`) : undefined)}
        className={cn(errors[name] && "ring-error", extra.readOnly && "cursor-not-allowed opacity-50")}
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
      {input("code", "Code", {
        placeholder: "PAL-2026-12",
        readOnly: codeFixed,
        note: codeFixed ? "The code listings name; it cannot change." : "The code your listings give as their pallet.",
      })}
      <div className="grid grid-cols-2 gap-4">
        {input("name", "Name", { placeholder: "Optional" })}
        {input("supplier", "Supplier", { placeholder: "Optional" })}
      </div>
      <div className="grid grid-cols-2 gap-4">
        {input("purchasedAt", "Purchase date", { type: "date" })}
        {input("totalCost", "Total cost", { type: "number", placeholder: "0.00", note: "What you paid, with fees and freight." })}
      </div>
      <div>
        <Label htmlFor={field("split")} className={LABEL}>
          Split
        </Label>
        <select
          id={field("split")}
          name="split"
          className={cn(FIELD, errors.split && FIELD_INVALID)}
          value={values.split}
          onChange={change("split")}
          aria-invalid={invalid("split")}
          aria-describedby={describedBy("split", SPLIT_NOTES[values.split] ? field("split-note") : undefined)}
        >
          {!(COST_SPLITS as readonly string[]).includes(values.split) && <option value={values.split} />}
          <CodeOptions codes={COST_SPLITS} labels={COST_SPLIT_LABELS} />
        </select>
        <FieldError id={field("split-error")}>{errors.split}</FieldError>
        {SPLIT_NOTES[values.split] && (
          <p id={field("split-note")} className="mt-1 text-xs text-text-muted">
            {SPLIT_NOTES[values.split]}
          </p>
        )}
      </div>
      <DialogAlert>{refusal}</DialogAlert>
      <div className="flex justify-end gap-3 border-t border-border pt-4">
        <Button variant="secondary" onClick={onCancel}>
          Cancel
        </Button>
        <Button variant="primary" type="submit" loading={sending}>
          {mode.kind === "create" ? "Save Pallet" : "Save Changes"}
        </Button>
      </div>
    </form>
  );
}

export type PalletDialogProps = {
  /** What to do; no mode, no dialog. */
  mode: PalletDialogMode | null;
  onClose: () => void;
  /** The service's pallet as saved, or undefined when its answer could not be read. */
  onSaved: (pallet: Pallet | undefined) => void;
};

function titleOf(mode: PalletDialogMode): string {
  if (mode.kind === "edit") return "Edit Pallet";
  return mode.code === undefined ? "New Pallet" : `Record Cost of ${mode.code}`;
}

/** New Pallet, Record Cost and Edit Pallet: checks the fields, sends them and hands back the service's pallet. */
export const PalletDialog = memo(function PalletDialog({ mode, onClose, onSaved }: PalletDialogProps) {
  const opening = useOpening(mode !== null);
  // Keeps the form on screen while the dialog fades out after the mode is cleared.
  const [shown, setShown] = useState(mode);
  if (mode !== null && mode !== shown) setShown(mode);
  return (
    <Modal isOpen={mode !== null} onClose={onClose} title={shown ? titleOf(shown) : undefined} className="max-w-2xl">
      {shown && <PalletForm key={opening} mode={shown} onCancel={onClose} onDone={onSaved} />}
    </Modal>
  );
});
