import { describe, expect, it } from "vitest";
import type { ListingTemplate, Marketplace } from "../../api/records";
import { freshSampleTemplates } from "./sampleTemplates";
import { copyId, descriptionPreview, splitByActive, templateChips, visibleTemplates } from "./templateList";

const samples = freshSampleTemplates(new Date("2026-02-09T14:03:11.512Z"));
const byId = (id: string) => samples.find((t) => t.id === id)!;

function template(overrides: Partial<ListingTemplate>): ListingTemplate {
  return {
    id: "t",
    name: "Template",
    marketplace: "EBAY",
    titleTemplate: "{{brand}}",
    descriptionTemplate: "",
    isActive: true,
    ...overrides,
  };
}

describe("visible, active and inactive templates", () => {
  it.each<[string, string, Marketplace | "", string[], string[]]>([
    ["nothing", "", "", ["1", "2", "4"], ["3"]],
    ["the search phones", "phones", "", ["2"], []],
    ["the search in another case", "PHONES - like", "", ["2"], []],
    ["the filter Whatnot", "", "WHATNOT", [], ["3"]],
    ["a word only in a title pattern", "bundle", "", [], []],
    ["search and filter together", "e", "AMAZON", ["4"], []],
    ["a search text with its spaces kept", " audio", "", [], []],
  ])("narrowed by %s", (_, search, marketplace, active, inactive) => {
    const split = splitByActive(visibleTemplates(samples, search, marketplace));
    expect(split.active.map((t) => t.id)).toEqual(active);
    expect(split.inactive.map((t) => t.id)).toEqual(inactive);
  });

  it("keeps the order in which the templates are held", () => {
    const held = [template({ id: "b", name: "B" }), template({ id: "a", name: "A" }), template({ id: "c", name: "C" })];
    expect(visibleTemplates(held, "", "").map((t) => t.id)).toEqual(["b", "a", "c"]);
  });
});

describe("description preview", () => {
  it.each([
    ["exactly 150 characters stays whole", "a".repeat(150), "a".repeat(150)],
    ["151 characters are cut to 150 and an ellipsis", "a".repeat(150) + "b", "a".repeat(150) + "..."],
    ["line breaks and runs of spaces become single spaces", "one\n\ntwo   three", "one two three"],
    ["a missing description shows nothing", undefined, ""],
  ])("%s", (_, description, preview) => {
    expect(descriptionPreview(description)).toBe(preview);
  });

  it("cuts sample 1 after 'It may show' and shows the others whole", () => {
    expect(byId("1").descriptionTemplate).toHaveLength(257);
    expect(descriptionPreview(byId("1").descriptionTemplate)).toMatch(/It may show\.\.\.$/);
    for (const id of ["2", "3", "4"]) {
      expect(descriptionPreview(byId(id).descriptionTemplate)).toBe(byId(id).descriptionTemplate.replace(/\s+/g, " "));
    }
  });

  it("never splits a character made of two code units", () => {
    const preview = descriptionPreview("a".repeat(149) + "📦📦");
    expect(preview).toBe("a".repeat(149) + "📦...");
  });
});

describe("chips", () => {
  const text = (t: ListingTemplate) => templateChips(t).map((chip) => chip.caption + chip.value);

  it.each([
    ["sample 1", byId("1"), ["Format: Fixed Price", "Condition: Open Box", "Shipping: $0.00", "Handling: 1 day"]],
    ["sample 2", byId("2"), ["Format: Fixed Price", "Condition: Like New", "Shipping: $8.99", "Handling: 1 day"]],
    ["sample 3", byId("3"), ["Format: Auction", "Condition: Very Good"]],
    ["sample 4", byId("4"), ["Format: Fixed Price", "Condition: New", "Shipping: $0.00", "Handling: 2 days"]],
    ["zero handling time", template({ defaultHandlingTime: 0 }), ["Handling: 0 days"]],
    ["no defaults at all", template({}), []],
    ["an unknown format code", template({ defaultFormat: "SWAP" as never }), ["Format: "]],
  ])("%s", (_, t, chips) => {
    expect(text(t)).toEqual(chips);
  });

  it("marks only the shipping price as an amount", () => {
    expect(templateChips(byId("1")).filter((chip) => chip.accent).map((chip) => chip.caption)).toEqual(["Shipping: "]);
  });
});

describe("copy ids", () => {
  it.each([
    ["the first copy", ["2"], "2-copy"],
    ["a second copy of the same template", ["2", "2-copy"], "2-copy-2"],
    ["a third copy", ["2", "2-copy", "2-copy-2"], "2-copy-3"],
    ["a gap left by a deleted copy is reused", ["2", "2-copy-2"], "2-copy"],
    ["a service template that already has the copy id", ["2", "2-copy", "2-copy-2", "2-copy-3"], "2-copy-4"],
  ])("%s", (_, held, id) => {
    expect(copyId(template({ id: "2" }), held.map((heldId) => template({ id: heldId })))).toBe(id);
  });
});
