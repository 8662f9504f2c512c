import { CONDITION_LABELS, FORMAT_LABELS, ITEM_CONDITIONS, LISTING_FORMATS, MARKETPLACES, MARKETPLACE_LABELS } from "../../api/records";
import { Button } from "../../ui/Button";
import { Input } from "../../ui/Input";
import { Label } from "../../ui/Label";
import { Modal } from "../../ui/Modal";
import { CodeOptions } from "../../ui/CodeOptions";

const fieldClass =
  "w-full rounded-lg border border-border bg-bg-tertiary px-3 py-2 text-text-primary focus:border-pw-yellow focus:outline-none";
const labelClass = "mb-2 block text-text-secondary";

/**
 * The template form. Its fields are uncontrolled and the dialog's content is
 * created anew with every opening, so each opening starts empty.
 */
export function CreateTemplateDialog({ isOpen, onClose }: { isOpen: boolean; onClose: () => void }) {
  return (
    <Modal isOpen={isOpen} onClose={onClose} title="Create New Template" className="max-w-2xl">
      <div className="flex flex-col gap-4">
        <div className="grid grid-cols-2 gap-4">
          <div>
            <Label htmlFor="template-name" className={labelClass}>
              Template Name
            </Label>
            <Input id="template-name" name="template-name" type="text" placeholder="e.g., Electronics - Open Box" />
          </div>
          <div>
            <Label htmlFor="template-marketplace" className={labelClass}>
              Marketplace
            </Label>
            <select id="template-marketplace" name="template-marketplace" className={fieldClass}>
              <CodeOptions codes={MARKETPLACES} labels={MARKETPLACE_LABELS} />
            </select>
          </div>
        </div>

        <div>
          <Label htmlFor="title-template" className={labelClass}>
            Title Template
          </Label>
          <Input
            id="title-template"
            name="title-template"
            type="text"
            placeholder="{{brand}} {{model}} - {{condition}}"
            className="font-mono"
          />
          <p className="mt-1 text-xs text-text-muted">
            Use <span>{"{{variable}}"}</span> for dynamic fields
          </p>
        </div>

        <div>
          <Label htmlFor="description-template" className={labelClass}>
            Description Template
          </Label>
          <textarea
            id="description-template"
            name="description-template"
            rows={6}
            placeholder="Enter your description template..."
            className={`${fieldClass} resize-none font-mono text-sm placeholder:text-text-muted`}
          />
        </div>

        <div className="grid grid-cols-2 gap-4">
          <div>
            <Label htmlFor="default-format" className={labelClass}>
              Default Format
            </Label>
            <select id="default-format" name="default-format" className={fieldClass}>
              <CodeOptions codes={LISTING_FORMATS} labels={FORMAT_LABELS} />
            </select>
          </div>
          <div>
            <Label htmlFor="default-condition" className={labelClass}>
              Default Condition
            </Label>
            <select id="default-condition" name="default-condition" className={fieldClass}>
              <CodeOptions codes={ITEM_CONDITIONS} labels={CONDITION_LABELS} />
            </select>
          </div>
        </div>

        <div className="grid grid-cols-2 gap-4">
          <div>
            <Label htmlFor="shipping-price" className={labelClass}>
              Default Shipping Price
            </Label>
            <Input id="shipping-price" name="shipping-price" type="number" placeholder="0.00" />
          </div>
          <div>
            <Label htmlFor="handling-time" className={labelClass}>
              Handling Time (days)
            </Label>
            <Input id="handling-time" name="handling-time" type="number" placeholder="1" />
          </div>
        </div>

        <div className="flex justify-end gap-3 border-t border-border pt-4">
          <Button type="button" variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          {/* Saving a new template is not offered yet: the button stays without an action. */}
          <Button type="button">Create Template</Button>
        </div>
      </div>
    </Modal>
  );
}
