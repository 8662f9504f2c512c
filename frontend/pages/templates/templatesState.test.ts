import { describe, expect, it } from "vitest";
import type { ListingTemplate } from "../../api/records";
import { freshSampleTemplates } from "./sampleTemplates";
import { initialTemplatesState, templatesReducer, type TemplatesAction, type TemplatesState } from "./templatesState";

const now = new Date("2026-02-09T14:03:11.512Z");
const live: ListingTemplate[] = freshSampleTemplates(now).map((t) => ({ ...t, id: `s${t.id}` }));

function run(...actions: TemplatesAction[]): TemplatesState {
  return actions.reduce(templatesReducer, initialTemplatesState);
}

describe("templates state", () => {
  it("starts empty", () => {
    expect(initialTemplatesState).toMatchObject({ templates: [], showingSamples: false });
  });

  it("takes the service's list, or the samples when the load failed", () => {
    const loaded = run({ type: "loaded", templates: live });
    expect(loaded).toMatchObject({ showingSamples: false, templates: live });
    expect(loaded.localIds.size).toBe(0);

    const samples = freshSampleTemplates(now);
    const failed = run({ type: "loadFailed", samples });
    expect(failed).toMatchObject({ showingSamples: true, templates: samples });
    expect([...failed.localIds]).toEqual(["1", "2", "3", "4"]);
  });

  it("duplicates at the end with a new id, name and time stamps, and marks the copy as local", () => {
    const later = new Date("2026-03-01T08:00:00.000Z");
    const state = run(
      { type: "loaded", templates: live },
      { type: "duplicated", id: "s2", now: later },
      { type: "duplicated", id: "s2", now: later },
    );
    const copies = state.templates.slice(live.length);
    expect(copies.map((t) => [t.id, t.name])).toEqual([
      ["s2-copy", "Phones - Like New (Copy)"],
      ["s2-copy-2", "Phones - Like New (Copy)"],
    ]);
    const { id: _id, name: _name, createdAt: _c, updatedAt: _u, ...rest } = copies[0];
    const { id: _oid, name: _oname, createdAt: _oc, updatedAt: _ou, ...originalRest } = live[1];
    expect(rest).toEqual(originalRest);
    expect(copies[0].createdAt).toBe("2026-03-01T08:00:00.000Z");
    expect(copies[0].updatedAt).toBe("2026-03-01T08:00:00.000Z");
    expect([...state.localIds]).toEqual(["s2-copy", "s2-copy-2"]);
  });

  it("acts on the one card pressed when two copies exist", () => {
    const state = run(
      { type: "loaded", templates: live },
      { type: "duplicated", id: "s2", now },
      { type: "duplicated", id: "s2", now },
      { type: "flipped", id: "s2-copy-2", unsaved: false },
      { type: "removed", id: "s2-copy" },
    );
    expect(state.templates.map((t) => [t.id, t.isActive])).toEqual([
      ["s1", true],
      ["s2", true],
      ["s3", false],
      ["s4", true],
      ["s2-copy-2", false],
    ]);
  });

  it("replaces a toggled template by the service's answer, keeping its place", () => {
    const answer = { ...live[0], isActive: false, updatedAt: "2026-03-01T08:00:00.000Z" };
    const state = run({ type: "loaded", templates: live }, { type: "replaced", id: "s1", template: answer });
    expect(state.templates[0]).toBe(answer);
    expect(state.templates).toHaveLength(4);
  });

  it("flips a failed toggle on the screen only, keeping the other fields, and remembers it is unsaved", () => {
    const state = run({ type: "loaded", templates: live }, { type: "flipped", id: "s1", unsaved: true });
    expect(state.templates[0]).toEqual({ ...live[0], isActive: false });
    expect(state.unsavedChanges).toBe(true);
    // A successful load replaces the unsaved state.
    expect(templatesReducer(state, { type: "loaded", templates: live }).unsavedChanges).toBe(false);
  });

  it("drops the copies on the next load", () => {
    const state = run(
      { type: "loaded", templates: live },
      { type: "duplicated", id: "s1", now },
      { type: "loaded", templates: live },
    );
    expect(state.templates.map((t) => t.id)).toEqual(["s1", "s2", "s3", "s4"]);
    expect(state.localIds.size).toBe(0);
  });

  it("adds a stored template at the end, as one of the service's", () => {
    const stored = { ...live[1], id: "s9", name: "Phones - Like New (Copy)" };
    const state = run({ type: "loaded", templates: live }, { type: "added", template: stored });
    expect(state.templates.map((t) => t.id)).toEqual(["s1", "s2", "s3", "s4", "s9"]);
    expect(state.localIds.has("s9")).toBe(false);
  });
});
