import { useId, useRef, useState, type ChangeEvent, type FormEvent, type ReactNode } from "react";
import {
  CONDITION_LABELS,
  FORMAT_LABELS,
  ITEM_CONDITIONS,
  LISTING_FORMATS,
  MARKETPLACES,
  MARKETPLACE_LABELS,
  type ListingTemplate,
} from "../../api/records";
import { Button } from "../../ui/Button";
import { cn } from "../../ui/cn";
import { CodeOptions } from "../../ui/CodeOptions";
import { DialogAlert, FIELD, FIELD_INVALID, FieldError, useOpening } from "../../ui/formParts";
import { Input } from "../../ui/Input";
import { Label } from "../../ui/Label";
import { Modal } from "../../ui/Modal";
import {
  checkTemplateForm,
  EMPTY_TEMPLATE_FORM,
  templateFormValues,
  type TemplateFormErrors,
  type TemplateFormField,
  type TemplateFormValues,
} from "./templateForm";

const labelClass = "mb-2 block text-text-secondary";

/**
 * Sends the checked values; completes with nothing when the service took
 * them, or with the text to show when it did not.
 */
export type SubmitTemplate = (values: TemplateFormValues) => Promise<string | undefined>;

type TemplateFormProps = {
  /** The template being edited; none for a new one. */
  template?: ListingTemplate;
  onCancel: () => void;
  onSubmit: SubmitTemplate;
};

function TemplateForm({ template, onCancel, onSubmit }: TemplateFormProps) {
  const id = useId();
  const field = (name: string) => `${id}-${name}`;
  const editing = template !== undefined;
  const [values, setValues] = useState<TemplateFormValues>(() =>
    template ? templateFormValues(template) : EMPTY_TEMPLATE_FORM,
  );
  const [errors, setErrors] = useState<TemplateFormErrors>({});
  const [checked, setChecked] = useState(false);
  const [sending, setSending] = useState(false);
  const [refusal, setRefusal] = useState<string>();
  const formRef = useRef<HTMLFormElement>(null);

  const change =
    (name: TemplateFormField) => (event: ChangeEvent<HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement>) => {
      const next = { ...values, [name]: event.target.value };
      setValues(next);
      // Once the user has tried to send, the messages follow the corrections.
      if (checked) setErrors(checkTemplateForm(next));
    };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (sending) return;
    const found = checkTemplateForm(values);
    setChecked(true);
    setErrors(found);
    const first = Object.keys(found)[0];
    if (first) {
      formRef.current?.querySelector<HTMLElement>(`[data-field="${first}"]`)?.focus();
      return;
    }
    setRefusal(undefined);
    setSending(true);
    const failure = await onSubmit(values);
    // On success the owner closes the dialog, which takes this form with it.
    if (failure !== undefined) {
      setRefusal(failure);
      setSending(false);
    }
  };

  const describedBy = (name: TemplateFormField, extra?: string) =>
    [errors[name] ? field(`${name}-error`) : undefined, extra].filter(Boolean).join(" ") || undefined;
  const control = (name: TemplateFormField, controlName: string) => ({
    id: controlName,
    name: controlName,
    "data-field": name,
    value: values[name],
    onChange: change(name),
    "aria-invalid": errors[name] ? true : undefined,
    "aria-describedby": describedBy(name),
  });
  const error = (name: TemplateFormField) => <FieldError id={field(`${name}-error`)}>{errors[name]}</FieldError>;

  return (
    <form ref={formRef} className="flex flex-col gap-4" noValidate onSubmit={submit}>
      <div className="grid grid-cols-2 gap-4">
        <div>
          <Label htmlFor="template-name" className={labelClass}>
            Template Name
          </Label>
          <Input
            {...control("name", "template-name")}
            type="text"
            placeholder="e.g., Electronics - Open Box"
            className={cn(errors.name && "ring-error")}
          />
          {error("name")}
        </div>
        <div>
          <Label htmlFor="template-marketplace" className={labelClass}>
            Marketplace
          </Label>
          <select {...control("marketplace", "template-marketplace")} className={FIELD}>
            {/* A template from the service may carry a code this build does not know. */}
            {!(MARKETPLACES as readonly string[]).includes(values.marketplace) && <option value={values.marketplace} />}
            <CodeOptions codes={MARKETPLACES} labels={MARKETPLACE_LABELS} />
          </select>
        </div>
      </div>

      <div>
        <Label htmlFor="title-template" className={labelClass}>
          Title Template
        </Label>
        <Input
          {...control("titleTemplate", "title-template")}
          aria-describedby={describedBy("titleTemplate", field("title-hint"))}
          type="text"
          placeholder="{{brand}} {{model}} - {{condition}}"
          className={cn("font-mono", errors.titleTemplate && "ring-error")}
        />
        {error("titleTemplate")}
        <p id={field("title-hint")} className="mt-1 text-xs text-text-muted">
          Use <span>{"{{variable}}"}</span> for dynamic fields
        </p>
      </div>

      <div>
        <Label htmlFor="description-template" className={labelClass}>
          Description Template
        </Label>
        <textarea
          {...control("descriptionTemplate", "description-template")}
          rows={6}
          placeholder="Enter your description template..."
          className={cn(
            FIELD,
            "block resize-none font-mono text-sm placeholder:text-text-muted",
            errors.descriptionTemplate && FIELD_INVALID,
          )}
        />
        {error("descriptionTemplate")}
      </div>

      <div className="grid grid-cols-2 gap-4">
        <div>
          <Label htmlFor="default-format" className={labelClass}>
            Default Format
          </Label>
          <select {...control("defaultFormat", "default-format")} className={FIELD}>
            {editing && <option value="">No default</option>}
            <CodeOptions codes={LISTING_FORMATS} labels={FORMAT_LABELS} />
          </select>
        </div>
        <div>
          <Label htmlFor="default-condition" className={labelClass}>
            Default Condition
          </Label>
          <select {...control("defaultCondition", "default-condition")} className={FIELD}>
            {editing && <option value="">No default</option>}
            <CodeOptions codes={ITEM_CONDITIONS} labels={CONDITION_LABELS} />
          </select>
        </div>
      </div>

      <div className="grid grid-cols-2 gap-4">
        <div>
          <Label htmlFor="shipping-price" className={labelClass}>
            Default Shipping Price
          </Label>
          <Input
            {...control("shippingPrice", "shipping-price")}
            type="number"
            min="0"
            step="0.01"
            placeholder="0.00"
            className={cn(errors.shippingPrice && "ring-error")}
          />
          {error("shippingPrice")}
        </div>
        <div>
          <Label htmlFor="handling-time" className={labelClass}>
            Handling Time (days)
          </Label>
          <Input
            {...control("handlingTime", "handling-time")}
            type="number"
            min="0"
            step="1"
            placeholder="1"
            className={cn(errors.handlingTime && "ring-error")}
          />
          {error("handlingTime")}
        </div>
      </div>

      <DialogAlert>{refusal}</DialogAlert>
      <div className="flex justify-end gap-3 border-t border-border pt-4">
        <Button type="button" variant="secondary" onClick={onCancel}>
          Cancel
        </Button>
        <Button type="submit" loading={sending}>
          {editing ? "Save Changes" : "Create Template"}
        </Button>
      </div>
    </form>
  );
}

export type TemplateDialogProps = {
  isOpen: boolean;
  onClose: () => void;
  /** Edits this template; without one the dialog creates a new template. */
  template?: ListingTemplate;
  onSubmit: SubmitTemplate;
};

/** "Create New Template", or the same form prefilled as "Edit Template". */
export function TemplateDialog({ isOpen, onClose, template, onSubmit }: TemplateDialogProps): ReactNode {
  // Each opening starts from the template (or empty fields), never from what an earlier opening left.
  const opening = useOpening(isOpen);
  return (
    <Modal
      isOpen={isOpen}
      onClose={onClose}
      title={template ? "Edit Template" : "Create New Template"}
      className="max-w-2xl"
    >
      <TemplateForm key={`${opening}-${template?.id ?? ""}`} template={template} onCancel={onClose} onSubmit={onSubmit} />
    </Modal>
  );
}
