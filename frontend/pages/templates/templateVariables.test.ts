import { describe, expect, it } from "vitest";
import { fillDescription, fillTemplate, fillTitle, hasUnclosedBraces, templateVariables } from "./templateVariables";

const values = { brand: "Sony", model: "WH-1000XM5", condition: "Open Box" };

describe("pattern variables", () => {
  it.each<[string, string, string[], string, boolean]>([
    // case, pattern, variables, filled with `values`, unclosed braces
    ["plain words", "{{brand}} {{model}}", ["brand", "model"], "Sony WH-1000XM5", false],
    ["a repeated variable counts once and fills everywhere", "{{brand}} by {{brand}}", ["brand"], "Sony by Sony", false],
    ["adjacent variables", "{{brand}}{{model}}", ["brand", "model"], "SonyWH-1000XM5", false],
    ["spaces inside the braces", "{{ brand }} {{model }}", ["brand", "model"], "Sony WH-1000XM5", false],
    ["a name with a space inside", "{{first name}}!", ["first name"], "!", false],
    ["unclosed braces stay text", "{{brand {{model}}", ["model"], "{{brand WH-1000XM5", true],
    ["braces closed only once", "{{brand}", [], "{{brand}", true],
    ["empty braces stay text", "{{}} {{  }} {{model}}", ["model"], "{{}} {{  }} WH-1000XM5", false],
    ["a third brace on each side", "{{{brand}}}", ["brand"], "{Sony}", false],
    ["single braces are text", "{brand} {{condition}}", ["condition"], "{brand} Open Box", false],
    ["a variable without a value fills as nothing", "{{brand}} {{storage}}GB", ["brand", "storage"], "Sony GB", false],
    ["no variables", "Fixed title", [], "Fixed title", false],
  ])("%s", (_, pattern, variables, filled, unclosed) => {
    expect(templateVariables(pattern)).toEqual(variables);
    expect(fillTemplate(pattern, values)).toBe(filled);
    expect(hasUnclosedBraces(pattern)).toBe(unclosed);
  });

  it("lists the variables of title and description together, in order of first appearance", () => {
    expect(templateVariables("{{brand}} {{model}}", "{{model}} in {{condition}}\n{{conditionNotes}}")).toEqual([
      "brand",
      "model",
      "condition",
      "conditionNotes",
    ]);
  });

  it("fills a value that looks like a pattern or a replacement token as typed", () => {
    expect(fillTemplate("{{brand}} {{model}}", { brand: "{{model}}", model: "$& $1" })).toBe("{{model}} $& $1");
  });

  it("does not take a name from the object's prototype", () => {
    expect(fillTemplate("{{constructor}}|{{toString}}", {})).toBe("|");
  });

  it("keeps a filled title on one line without doubled spaces", () => {
    expect(fillTitle("{{brand}}  {{storage}} - {{model}}\n", { brand: "Apple", model: "iPhone" })).toBe("Apple - iPhone");
  });

  it.each([
    ["a line of empty variables is dropped", "{{brand}}\n{{notes}}\n\nEnd", { brand: "Sony" }, "Sony\n\nEnd"],
    ["an empty line of its own stays", "A\n\nB", {}, "A\n\nB"],
    ["a line with text around an empty variable stays", "Notes: {{notes}}", {}, "Notes: "],
    ["a filled line stays", "{{notes}}", { notes: "Boxed" }, "Boxed"],
  ])("fills a description: %s", (_, pattern, given, filled) => {
    expect(fillDescription(pattern, given)).toBe(filled);
  });
});
