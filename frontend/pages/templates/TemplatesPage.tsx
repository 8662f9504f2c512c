import { Package, Plus, RefreshCw, ToggleLeft, ToggleRight } from "lucide-react";
import { useMemo, useState, type ReactNode } from "react";
import type { Listing, ListingTemplate, Marketplace } from "../../api/records";
import { Button } from "../../ui/Button";
import { NoticeStack, useNotices } from "../../ui/Notice";
import { SampleDataNotice } from "../../ui/SampleDataNotice";
import { CreateListingDialog } from "../../listing/CreateListingDialog";
import type { ListingFormInitialValues } from "../../listing/listingForm";
import { TemplateCard } from "./TemplateCard";
import { TemplateCountTiles } from "./TemplateCountTiles";
import { TemplateDialog } from "./TemplateDialog";
import type { TemplateFormValues } from "./templateForm";
import { TemplatesToolbar } from "./TemplatesToolbar";
import { splitByActive, visibleTemplates } from "./templateList";
import { useTemplates } from "./useTemplates";
import { UseTemplateDialog, type FilledTemplate } from "./UseTemplateDialog";

/** The template dialog: closed, or open for a new template or for editing one. */
type TemplateDialogState = { open: boolean; template?: ListingTemplate };

/** What a new listing starts from when it is made from a template. */
function listingStart(template: ListingTemplate, filled: FilledTemplate): ListingFormInitialValues {
  return {
    marketplace: template.marketplace,
    condition: template.defaultCondition,
    format: template.defaultFormat,
    title: filled.title,
    description: filled.description,
  };
}

export function TemplatesPage() {
  const { templates, loading, showingSamples, unsavedChanges, load, remove, toggle, duplicate, create, update } =
    useTemplates();
  const [search, setSearch] = useState("");
  const [marketplace, setMarketplace] = useState<Marketplace | "">("");
  // The template stays in the state while the dialog fades out, so its title does not change on the way.
  const [dialog, setDialog] = useState<TemplateDialogState>({ open: false });
  const [using, setUsing] = useState<ListingTemplate | null>(null);
  const [listingStartValues, setListingStartValues] = useState<ListingFormInitialValues | null>(null);
  const notices = useNotices();

  const { active, inactive } = useMemo(
    () => splitByActive(visibleTemplates(templates, search, marketplace)),
    [templates, search, marketplace],
  );

  const closeDialog = () => setDialog((current) => ({ ...current, open: false }));

  const submitTemplate = async (values: TemplateFormValues) => {
    const outcome = dialog.template ? await update(dialog.template, values) : await create(values);
    if (outcome.failure === undefined) closeDialog();
    return outcome.failure;
  };

  const duplicateTemplate = async (template: ListingTemplate) => {
    const outcome = await duplicate(template);
    if (outcome.failure !== undefined) notices.show(`Could not duplicate "${template.name}". ${outcome.failure}`, "error");
    else notices.show(`Added "${template.name} (Copy)"`);
  };

  const listingCreated = (listing: Listing) => {
    setListingStartValues(null);
    notices.show(`Listing created: ${listing.title}`);
  };

  const section = (list: ListingTemplate[]) =>
    list.map((template) => (
      <TemplateCard
        key={template.id}
        template={template}
        onEdit={() => setDialog({ open: true, template })}
        onDelete={() => void remove(template)}
        onToggle={() => void toggle(template)}
        onDuplicate={() => void duplicateTemplate(template)}
        onUse={() => setUsing(template)}
      />
    ));

  let body: ReactNode;
  if (loading) {
    body = (
      <div className="flex justify-center py-12" role="status" aria-label="Loading templates">
        <RefreshCw size={32} className="animate-spin text-pw-yellow" aria-hidden="true" />
      </div>
    );
  } else if (active.length === 0 && inactive.length === 0) {
    body = (
      <div className="flex flex-col items-center py-12 text-center">
        <Package size={48} className="text-text-muted" aria-hidden="true" />
        <p className="mt-4 text-text-secondary">No templates found</p>
        <p className="mt-1 text-sm text-text-muted">Create a template to get started</p>
      </div>
    );
  } else {
    body = (
      <>
        {active.length > 0 && (
          <section aria-labelledby="active-templates" className="mb-8">
            <h2 id="active-templates" className="mb-4 flex items-center gap-2 text-lg font-semibold text-text-primary">
              <ToggleRight size={20} className="text-pw-yellow" aria-hidden="true" />
              Active Templates
            </h2>
            <div className="grid grid-cols-1 gap-4 md:grid-cols-2 lg:grid-cols-3">{section(active)}</div>
          </section>
        )}
        {inactive.length > 0 && (
          <section aria-labelledby="inactive-templates">
            <h2 id="inactive-templates" className="mb-4 flex items-center gap-2 text-lg font-semibold text-text-secondary">
              <ToggleLeft size={20} className="text-text-muted" aria-hidden="true" />
              Inactive Templates
            </h2>
            <div className="grid grid-cols-1 gap-4 md:grid-cols-2 lg:grid-cols-3">{section(inactive)}</div>
          </section>
        )}
      </>
    );
  }

  return (
    <div className="p-6">
      <header className="mb-6 flex flex-col gap-4 md:flex-row md:items-center md:justify-between">
        <div>
          <h1 className="text-3xl/[1.2] font-bold text-text-primary">Templates</h1>
          <p className="mt-1 text-text-secondary">Create and manage listing templates</p>
          {(showingSamples || unsavedChanges) && <SampleDataNotice className="mt-2" />}
        </div>
        <Button onClick={() => setDialog({ open: true })} className="w-full md:w-auto">
          <Plus size={20} aria-hidden="true" />
          New Template
        </Button>
      </header>

      <TemplatesToolbar
        search={search}
        onSearchChange={setSearch}
        marketplace={marketplace}
        onMarketplaceChange={setMarketplace}
        loading={loading}
        onRefresh={load}
      />

      <TemplateCountTiles total={templates.length} active={active.length} inactive={inactive.length} />

      {body}

      <TemplateDialog isOpen={dialog.open} template={dialog.template} onClose={closeDialog} onSubmit={submitTemplate} />
      <UseTemplateDialog
        template={using}
        onClose={() => setUsing(null)}
        onContinue={(template, filled) => {
          setUsing(null);
          setListingStartValues(listingStart(template, filled));
        }}
      />
      <CreateListingDialog
        isOpen={listingStartValues !== null}
        initialValues={listingStartValues ?? undefined}
        onClose={() => setListingStartValues(null)}
        onCreated={listingCreated}
      />
      <NoticeStack notices={notices.notices} onDismiss={notices.dismiss} />
    </div>
  );
}
