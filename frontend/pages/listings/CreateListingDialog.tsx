import { memo, useId, useState } from "react";
import { CONDITION_LABELS, ITEM_CONDITIONS, MARKETPLACE_LABELS, MARKETPLACES } from "../../api/records";
import { Button } from "../../ui/Button";
import { Input } from "../../ui/Input";
import { Label } from "../../ui/Label";
import { Modal } from "../../ui/Modal";
import { CodeOptions } from "../../ui/CodeOptions";

const FIELD =
  "w-full rounded-lg border border-border bg-bg-tertiary px-3 py-2 text-text-primary focus:border-pw-yellow focus:outline-none";
const LABEL = "mb-2 block";

function CreateListingForm({ onCancel }: { onCancel: () => void }) {
  const id = useId();
  const field = (name: string) => `${id}-${name}`;
  return (
    // The controls keep what is typed only while the dialog is open; nothing is
    // tied to the screen. Enter in a field must not submit anything either.
    <form className="flex flex-col gap-4" onSubmit={(event) => event.preventDefault()}>
      <div>
        <Label htmlFor={field("title")} className={LABEL}>
          Title
        </Label>
        <Input id={field("title")} name="title" placeholder="Enter listing title..." />
      </div>
      <div className="grid grid-cols-2 gap-4">
        <div>
          <Label htmlFor={field("marketplace")} className={LABEL}>
            Marketplace
          </Label>
          <select id={field("marketplace")} name="marketplace" className={FIELD} defaultValue={MARKETPLACES[0]}>
            <CodeOptions codes={MARKETPLACES} labels={MARKETPLACE_LABELS} />
          </select>
        </div>
        <div>
          <Label htmlFor={field("price")} className={LABEL}>
            Price
          </Label>
          <Input id={field("price")} name="price" type="number" placeholder="0.00" />
        </div>
      </div>
      <div className="grid grid-cols-2 gap-4">
        <div>
          <Label htmlFor={field("condition")} className={LABEL}>
            Condition
          </Label>
          <select id={field("condition")} name="condition" className={FIELD} defaultValue={ITEM_CONDITIONS[0]}>
            <CodeOptions codes={ITEM_CONDITIONS} labels={CONDITION_LABELS} />
          </select>
        </div>
        <div>
          <Label htmlFor={field("pwid")} className={LABEL}>
            PWID
          </Label>
          <Input id={field("pwid")} name="pwid" placeholder="PWID..." />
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
          className={`${FIELD} block resize-none placeholder:text-text-muted`}
        />
      </div>
      <div className="flex justify-end gap-3 border-t border-border pt-4">
        <Button variant="secondary" onClick={onCancel}>
          Cancel
        </Button>
        {/* Creating listings from the app is not connected yet: the button sends nothing and keeps what was typed. */}
        <Button variant="primary">Create Listing</Button>
      </div>
    </form>
  );
}

/** The "Create New Listing" dialog. Every opening starts with empty fields and the first option of each list. */
export const CreateListingDialog = memo(function CreateListingDialog({
  isOpen,
  onClose,
}: {
  isOpen: boolean;
  onClose: () => void;
}) {
  // The Modal keeps its content while it animates out; reopening during that
  // animation would bring back the old text, so each opening gets a new form.
  const [opening, setOpening] = useState(0);
  const [wasOpen, setWasOpen] = useState(isOpen);
  if (isOpen !== wasOpen) {
    setWasOpen(isOpen);
    if (isOpen) setOpening(opening + 1);
  }
  return (
    <Modal isOpen={isOpen} onClose={onClose} title="Create New Listing" className="max-w-2xl">
      <CreateListingForm key={opening} onCancel={onClose} />
    </Modal>
  );
});
