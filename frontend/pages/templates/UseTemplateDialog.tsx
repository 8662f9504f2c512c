import { useId, useMemo, useState, type FormEvent } from "react";
import { marketplaceColor, marketplaceLabel, type ListingTemplate } from "../../api/records";
import { Button } from "../../ui/Button";
import { useOpening } from "../../ui/formParts";
import { Input } from "../../ui/Input";
import { Label } from "../../ui/Label";
import { Modal } from "../../ui/Modal";
import { cn } from "../../ui/cn";
import { TITLE_MAX } from "../../listing/fieldRules";
import { fillDescription, fillTitle, templateVariables } from "./templateVariables";

export type FilledTemplate = { title: string; description: string };

const captionClass = "mb-1 text-xs uppercase tracking-wide text-text-muted";

function VariablesForm({
  template,
  onCancel,
  onContinue,
}: {
  template: ListingTemplate;
  onCancel: () => void;
  onContinue: (filled: FilledTemplate) => void;
}) {
  const id = useId();
  const variables = useMemo(
    () => templateVariables(template.titleTemplate ?? "", template.descriptionTemplate ?? ""),
    [template],
  );
  const [values, setValues] = useState<Record<string, string>>({});
  const title = fillTitle(template.titleTemplate ?? "", values);
  const description = fillDescription(template.descriptionTemplate ?? "", values);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    onContinue({ title, description });
  };

  return (
    <form className="flex flex-col gap-4" noValidate onSubmit={submit}>
      <p className="text-sm text-text-secondary">
        Fill in the template&apos;s fields for the new{" "}
        <span style={{ color: marketplaceColor(template.marketplace) }}>{marketplaceLabel(template.marketplace)}</span>{" "}
        listing. A field left empty is left out of the text.
      </p>

      {variables.length > 0 ? (
        <div className="grid grid-cols-1 gap-4 md:grid-cols-2" data-testid="template-variables">
          {variables.map((name, index) => (
            <div key={name}>
              <Label htmlFor={`${id}-${index}`} className="mb-2 block font-mono text-text-secondary">
                {name}
              </Label>
              <Input
                id={`${id}-${index}`}
                type="text"
                value={values[name] ?? ""}
                onChange={(event) => setValues((current) => ({ ...current, [name]: event.target.value }))}
                autoFocus={index === 0}
              />
            </div>
          ))}
        </div>
      ) : (
        <p className="text-sm text-text-muted">This template has no {"{{variable}}"} fields.</p>
      )}

      <div aria-live="polite" className="flex flex-col gap-4">
        <div>
          <div className="flex items-baseline justify-between">
            <p className={captionClass}>Title Preview</p>
            {/* The listing's title has a limit of its own; say so before the next dialog does. */}
            <p className={cn("text-xs", [...title].length > TITLE_MAX ? "text-error" : "text-text-muted")}>
              {[...title].length} / {TITLE_MAX}
            </p>
          </div>
          <p data-testid="title-preview" className="min-h-11 rounded-lg bg-bg-tertiary p-3 text-sm text-text-primary">
            {title}
          </p>
        </div>
        <div>
          <p className={captionClass}>Description Preview</p>
          <p
            data-testid="description-preview"
            className="max-h-48 min-h-11 overflow-y-auto whitespace-pre-wrap rounded-lg bg-bg-tertiary p-3 text-sm text-text-secondary"
          >
            {description}
          </p>
        </div>
      </div>

      <div className="flex justify-end gap-3 border-t border-border pt-4">
        <Button type="button" variant="secondary" onClick={onCancel}>
          Cancel
        </Button>
        <Button type="submit">Continue</Button>
      </div>
    </form>
  );
}

export type UseTemplateDialogProps = {
  /** The template to start from; none, no dialog. */
  template: ListingTemplate | null;
  onClose: () => void;
  /** The filled title and description, to start a new listing from. */
  onContinue: (template: ListingTemplate, filled: FilledTemplate) => void;
};

/** Asks for the values of a template's {{variable}} fields and previews the filled title and description. */
export function UseTemplateDialog({ template, onClose, onContinue }: UseTemplateDialogProps) {
  const opening = useOpening(template !== null);
  // Keeps the form on screen while the dialog fades out after the template is cleared.
  const [shown, setShown] = useState(template);
  if (template !== null && template !== shown) setShown(template);
  return (
    <Modal isOpen={template !== null} onClose={onClose} title={shown ? `Use Template: ${shown.name}` : "Use Template"} className="max-w-2xl">
      {shown && (
        <VariablesForm
          key={`${opening}-${shown.id}`}
          template={shown}
          onCancel={onClose}
          onContinue={(filled) => onContinue(shown, filled)}
        />
      )}
    </Modal>
  );
}
