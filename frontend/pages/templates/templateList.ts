import { conditionLabel, formatLabel, type ListingTemplate, type Marketplace } from "../../api/records";
import { formatPrice, nounFor } from "../../ui/format";

/** Templates whose name holds the search text (case-insensitive) and that match the marketplace filter. */
export function visibleTemplates(
  templates: readonly ListingTemplate[],
  search: string,
  marketplace: Marketplace | "",
): ListingTemplate[] {
  const needle = search.toLowerCase();
  return templates.filter(
    (template) =>
      (template.name ?? "").toLowerCase().includes(needle) &&
      (marketplace === "" || template.marketplace === marketplace),
  );
}

export function splitByActive(templates: readonly ListingTemplate[]): {
  active: ListingTemplate[];
  inactive: ListingTemplate[];
} {
  const active: ListingTemplate[] = [];
  const inactive: ListingTemplate[] = [];
  for (const template of templates) (template.isActive ? active : inactive).push(template);
  return { active, inactive };
}

export const PREVIEW_LENGTH = 150;

/**
 * The start of a description pattern as the card shows it. Counted in
 * characters (code points), so an emoji is never cut in half; white space is
 * collapsed after cutting, as the card flows the text onto at most three lines.
 */
export function descriptionPreview(description: string | undefined): string {
  const characters = Array.from(description ?? "");
  const cut =
    characters.length > PREVIEW_LENGTH ? characters.slice(0, PREVIEW_LENGTH).join("") + "..." : characters.join("");
  return cut.replace(/\s+/g, " ");
}

export type TemplateChip = { caption: string; value: string; accent: boolean };

/** The default-value chips of a card, in display order; zero amounts still show. */
export function templateChips(template: ListingTemplate): TemplateChip[] {
  const chips: TemplateChip[] = [];
  if (template.defaultFormat)
    chips.push({ caption: "Format: ", value: formatLabel(template.defaultFormat), accent: false });
  if (template.defaultCondition)
    chips.push({ caption: "Condition: ", value: conditionLabel(template.defaultCondition), accent: false });
  if (template.defaultShippingPrice != null)
    chips.push({ caption: "Shipping: ", value: formatPrice(template.defaultShippingPrice), accent: true });
  if (template.defaultHandlingTime != null)
    chips.push({ caption: "Handling: ", value: `${template.defaultHandlingTime} ${nounFor(template.defaultHandlingTime, "day")}`, accent: false });
  return chips;
}

/**
 * An identity for a copy of `template` that no held template has: "-copy"
 * for the first copy, then "-copy-2", "-copy-3", ... so that every card keeps
 * its own id and delete and toggle act on the card that was pressed.
 */
export function copyId(template: ListingTemplate, held: readonly ListingTemplate[]): string {
  const taken = new Set(held.map((t) => t.id));
  const first = `${template.id}-copy`;
  if (!taken.has(first)) return first;
  let n = 2;
  while (taken.has(`${first}-${n}`)) n += 1;
  return `${first}-${n}`;
}

export function duplicateTemplate(
  template: ListingTemplate,
  held: readonly ListingTemplate[],
  now: Date,
): ListingTemplate {
  const stamp = now.toISOString();
  return {
    ...template,
    id: copyId(template, held),
    name: `${template.name} (Copy)`,
    createdAt: stamp,
    updatedAt: stamp,
  };
}
