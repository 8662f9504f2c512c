import { Package, Plus, RefreshCw, ToggleLeft, ToggleRight } from "lucide-react";
import { useMemo, useState, type ReactNode } from "react";
import type { ListingTemplate, Marketplace } from "../../api/records";
import { Button } from "../../ui/Button";
import { SampleDataNotice } from "../../ui/SampleDataNotice";
import { CreateTemplateDialog } from "./CreateTemplateDialog";
import { TemplateCard } from "./TemplateCard";
import { TemplateCountTiles } from "./TemplateCountTiles";
import { TemplatesToolbar } from "./TemplatesToolbar";
import { splitByActive, visibleTemplates } from "./templateList";
import { useTemplates } from "./useTemplates";

export function TemplatesPage() {
  const { templates, loading, showingSamples, unsavedChanges, load, remove, toggle, duplicate, edit } = useTemplates();
  const [search, setSearch] = useState("");
  const [marketplace, setMarketplace] = useState<Marketplace | "">("");
  const [dialogOpen, setDialogOpen] = useState(false);
  // A new key per opening gives the dialog fresh, empty fields.
  const [dialogKey, setDialogKey] = useState(0);

  const { active, inactive } = useMemo(
    () => splitByActive(visibleTemplates(templates, search, marketplace)),
    [templates, search, marketplace],
  );

  const openDialog = () => {
    setDialogKey((key) => key + 1);
    setDialogOpen(true);
  };

  const section = (list: ListingTemplate[]) =>
    list.map((template) => (
      <TemplateCard
        key={template.id}
        template={template}
        onEdit={() => edit(template)}
        onDelete={() => void remove(template)}
        onToggle={() => void toggle(template)}
        onDuplicate={() => duplicate(template)}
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
        <Button onClick={openDialog} className="w-full md:w-auto">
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
        onRefresh={() => void load()}
      />

      <TemplateCountTiles total={templates.length} active={active.length} inactive={inactive.length} />

      {body}

      <CreateTemplateDialog key={dialogKey} isOpen={dialogOpen} onClose={() => setDialogOpen(false)} />
    </div>
  );
}
