import { useId, useRef, type FormEvent } from "react";
import { Check, CircleAlert, Percent, RefreshCw, Save } from "lucide-react";
import { marketplaceColor, marketplaceLabel } from "../../api/records";
import { Button } from "../../ui/Button";
import { cn } from "../../ui/cn";
import { asSentence, formatPrice } from "../../ui/format";
import { FieldError } from "../../ui/formParts";
import { Input } from "../../ui/Input";
import { SettingsSection } from "./SettingsSection";
import { exampleFee, type FeeRow, type FeeRowErrors } from "./feeRates";
import { useFeeRates } from "./useFeeRates";

/** The sale the rows' examples are worked out for. */
const EXAMPLE_PRICE = 100;

const nameOf = (code: string) => marketplaceLabel(code) || code;

function FeeRowFields({
  row,
  errors,
  onChange,
}: {
  row: FeeRow;
  errors: FeeRowErrors | undefined;
  onChange: (member: "percent" | "fixed", value: string) => void;
}) {
  const id = useId();
  const name = nameOf(row.marketplace);
  const fee = exampleFee(row, EXAMPLE_PRICE);
  const input = (member: "percent" | "fixed", caption: string, spoken: string, placeholder: string) => {
    const error = errors?.[member];
    return (
      <div>
        <label htmlFor={`${id}-${member}`} className="mb-1 block text-xs text-text-muted">
          {caption}
        </label>
        <Input
          id={`${id}-${member}`}
          name={`${row.marketplace}-${member}`}
          type="number"
          step="0.01"
          min="0"
          max={member === "percent" ? "100" : undefined}
          placeholder={placeholder}
          aria-label={`${name} ${spoken}`}
          value={row[member]}
          onChange={(event) => onChange(member, event.target.value)}
          aria-invalid={error ? true : undefined}
          aria-describedby={error ? `${id}-${member}-error` : undefined}
          className={cn(error && "ring-error")}
        />
        <FieldError id={`${id}-${member}-error`}>{error}</FieldError>
      </div>
    );
  };
  return (
    <div
      data-testid={`fee-${row.marketplace}`}
      className="grid grid-cols-2 items-start gap-3 rounded-xl bg-bg-tertiary p-4 md:grid-cols-[1fr_10rem_10rem]"
    >
      <div className="col-span-2 min-w-0 md:col-span-1 md:self-center">
        <p className="flex items-center gap-2 font-medium text-text-primary">
          <span className="size-3 shrink-0 rounded-full" style={{ backgroundColor: marketplaceColor(row.marketplace) }} aria-hidden="true" />
          {name}
        </p>
        <p className="mt-1 text-xs text-text-muted" data-testid="fee-example">
          {fee === undefined ? "\u00a0" : `A ${formatPrice(EXAMPLE_PRICE)} sale pays ${formatPrice(fee)}`}
        </p>
      </div>
      {input("percent", "Percent of the sale", "percent of the sale", "13.25")}
      {input("fixed", "Fixed per sale ($)", "fixed amount per sale", "0.30")}
    </div>
  );
}

function SaveFeesButton({ saving, saved }: { saving: boolean; saved: boolean }) {
  if (saving) {
    return (
      <Button size="sm" type="submit" disabled>
        <RefreshCw size={16} className="animate-spin" aria-hidden="true" />
        Saving fees...
      </Button>
    );
  }
  if (saved) {
    return (
      <Button size="sm" variant="secondary" type="submit">
        <Check size={16} aria-hidden="true" />
        Fees saved
      </Button>
    );
  }
  return (
    <Button size="sm" type="submit">
      <Save size={16} aria-hidden="true" />
      Save Fees
    </Button>
  );
}

/** "Marketplace fees": each marketplace's percent of a sale and fixed amount, taken for a sale recorded without fees. */
export function FeeRatesSection() {
  const fees = useFeeRates();
  const formRef = useRef<HTMLFormElement>(null);
  const { load } = fees;

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (fees.saving || !formRef.current) return;
    const unreadable = new Set(
      [...formRef.current.querySelectorAll<HTMLInputElement>("input")].filter((input) => input.validity.badInput).map((input) => input.name),
    );
    const first = fees.save(unreadable);
    if (first) formRef.current.querySelector<HTMLElement>(`[name="${first}"]`)?.focus();
  };

  let body;
  if (fees.loading) {
    body = (
      <div className="flex justify-center py-6" role="status" aria-label="Loading fee rates">
        <RefreshCw size={24} className="animate-spin text-pw-yellow" aria-hidden="true" />
      </div>
    );
  } else if (load.state !== "loaded" || load.rows.length === 0) {
    body = (
      <div className="flex flex-col items-start gap-3 rounded-xl bg-bg-tertiary p-4 md:flex-row md:items-center md:justify-between">
        <p className="text-sm text-text-secondary">
          {load.state === "unsupported"
            ? "This listing service keeps no fee rates yet: sales take only the fees recorded with them."
            : "The fee rates could not be loaded."}
        </p>
        {load.state === "failed" && (
          <Button variant="secondary" size="sm" onClick={fees.retry}>
            <RefreshCw size={16} aria-hidden="true" />
            Try Again
          </Button>
        )}
      </div>
    );
  } else {
    body = (
      <form ref={formRef} noValidate onSubmit={submit} aria-label="Marketplace fees">
        <div className="flex flex-col gap-3">
          {load.rows.map((row) => (
            <FeeRowFields
              key={row.marketplace}
              row={row}
              errors={fees.errors[row.marketplace]}
              onChange={(member, value) => fees.change(row.marketplace, member, value)}
            />
          ))}
        </div>
        {fees.failure !== undefined && (
          <div role="alert" className="mt-4 flex items-start gap-3 rounded-xl border border-error/30 bg-error/10 p-4">
            <CircleAlert size={20} className="mt-0.5 shrink-0 text-error" aria-hidden="true" />
            <div>
              <p className="font-medium text-text-primary">Your fee rates were not saved</p>
              <p className="text-sm text-text-secondary">{asSentence(fees.failure)} Your changes are still on this screen.</p>
            </div>
          </div>
        )}
        <div className="mt-4 flex justify-end">
          <SaveFeesButton saving={fees.saving} saved={fees.saved} />
        </div>
      </form>
    );
  }

  return (
    <SettingsSection
      title="Marketplace fees"
      description="What each marketplace takes from a sale, used when a sale is recorded without its own fees"
      icon={Percent}
    >
      {body}
    </SettingsSection>
  );
}
