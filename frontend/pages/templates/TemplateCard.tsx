import { Copy, FilePlus, FileText, SquarePen, ToggleLeft, ToggleRight, Trash2 } from "lucide-react";
import { marketplaceColor, marketplaceLabel, paleTint, type ListingTemplate } from "../../api/records";
import { BorderBeam } from "../../ui/BorderBeam";
import { THEME_COLORS } from "../../ui/themeColors";
import { Button } from "../../ui/Button";
import { cn } from "../../ui/cn";
import { SpotlightCard } from "../../ui/SpotlightCard";
import { TiltCard, TiltCardBody, TiltCardLayer } from "../../ui/TiltCard";
import { descriptionPreview, templateChips } from "./templateList";

type TemplateCardProps = {
  template: ListingTemplate;
  onEdit: () => void;
  onDelete: () => void;
  onToggle: () => void;
  onDuplicate: () => void;
  /** Starts a new listing from the template. */
  onUse: () => void;
};

const captionClass = "mb-1 text-xs uppercase tracking-wide text-text-muted";

// Each layer moves in 3D as a whole but draws its content flat. Left in the
// card's 3D context, a button that scales under the pointer lies in the same
// plane as its layer, and Chromium then hands some clicks to the layer.
const layerClass = "w-full ![transform-style:flat]";

export function TemplateCard({ template, onEdit, onDelete, onToggle, onDuplicate, onUse }: TemplateCardProps) {
  const color = marketplaceColor(template.marketplace);
  const active = template.isActive;
  const chips = templateChips(template);

  return (
    <TiltCard containerClassName="h-full items-stretch py-2" className="w-full items-stretch">
      <TiltCardBody
        data-testid="template-card"
        data-template-id={template.id}
        className={cn(
          "relative flex w-full flex-col rounded-xl border bg-bg-card p-6 transition-all",
          active ? "border-pw-yellow/30 shadow-yellow-glow" : "border-border",
        )}
      >
        {active && <BorderBeam size={120} duration={15} colorFrom={color} colorTo={THEME_COLORS.pwYellow} />}

        <TiltCardLayer translateZ={20} className={cn(layerClass, "mb-4 flex items-start justify-between")}>
          <div className="flex items-center gap-3">
            <div className="rounded-lg p-2" style={{ backgroundColor: paleTint(color) }}>
              <FileText size={20} style={{ color }} aria-hidden="true" />
            </div>
            <div>
              <h3 className="font-semibold text-text-primary">{template.name}</h3>
              <p className="text-xs" style={{ color }}>
                {marketplaceLabel(template.marketplace)}
              </p>
            </div>
          </div>
          <button
            type="button"
            onClick={onToggle}
            title={active ? "Deactivate" : "Activate"}
            aria-label={active ? "Deactivate" : "Activate"}
            aria-pressed={active}
            className="rounded-sm p-1 transition-colors"
          >
            {active ? (
              <ToggleRight size={24} className="text-pw-yellow" aria-hidden="true" />
            ) : (
              <ToggleLeft size={24} className="text-text-muted" aria-hidden="true" />
            )}
          </button>
        </TiltCardLayer>

        <TiltCardLayer translateZ={10} className={cn(layerClass, "mb-4")}>
          <p className={captionClass}>Title Template</p>
          <SpotlightCard className="rounded-lg">
            <p className="rounded-lg bg-bg-tertiary p-3 font-mono text-sm text-text-secondary">{template.titleTemplate}</p>
          </SpotlightCard>
        </TiltCardLayer>

        <TiltCardLayer translateZ={10} className={cn(layerClass, "mb-4")}>
          <p className={captionClass}>Description Preview</p>
          <div className="rounded-lg bg-bg-tertiary p-3 text-sm text-text-secondary">
            {/* Clamped inside the padding, so a fourth line never shows in it. */}
            <p data-testid="description-preview" className="line-clamp-3">
              {descriptionPreview(template.descriptionTemplate)}
            </p>
          </div>
        </TiltCardLayer>

        <TiltCardLayer translateZ={5} className={cn(layerClass, "mb-4 grid grid-cols-2 gap-2 text-sm")}>
          {chips.map((chip) => (
            <div key={chip.caption} className="rounded-lg bg-bg-tertiary px-3 py-2">
              <span className="text-text-muted">{chip.caption}</span>
              <span className={chip.accent ? "text-pw-yellow" : "text-text-secondary"}>{chip.value}</span>
            </div>
          ))}
        </TiltCardLayer>

        {template.categoryName ? (
          <TiltCardLayer translateZ={5} className={cn(layerClass, "mb-4 text-xs")}>
            <span className="text-text-muted">Category: </span>
            <span className="text-text-secondary">{template.categoryName}</span>
          </TiltCardLayer>
        ) : null}

        <TiltCardLayer translateZ={15} className={cn(layerClass, "mt-auto mb-4")}>
          <Button variant="outline" size="sm" onClick={onUse} className="w-full">
            <FilePlus size={16} aria-hidden="true" />
            Use Template
          </Button>
        </TiltCardLayer>

        <TiltCardLayer translateZ={15} className={cn(layerClass, "flex gap-2 border-t border-border pt-4")}>
          <Button variant="ghost" size="sm" onClick={onEdit}>
            <SquarePen size={16} aria-hidden="true" />
            Edit
          </Button>
          <Button variant="ghost" size="sm" onClick={onDuplicate}>
            <Copy size={16} aria-hidden="true" />
            Duplicate
          </Button>
          <Button variant="ghost" size="sm" onClick={onDelete} className="ml-auto text-error hover:bg-error/10 hover:text-white">
            <Trash2 size={16} aria-hidden="true" />
            Delete
          </Button>
        </TiltCardLayer>
      </TiltCardBody>
    </TiltCard>
  );
}
