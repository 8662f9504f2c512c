import type { ListingTemplate } from "../../api/records";
import { duplicateTemplate } from "./templateList";

export type TemplatesState = {
  templates: ListingTemplate[];
  /** The list is the built-in samples: the last load failed. */
  showingSamples: boolean;
  /** A toggle failed and was applied on the screen only. */
  unsavedChanges: boolean;
  /**
   * Ids of cards that exist on this screen only (samples and copies). Their
   * actions never reach the service: an id such as "1" or "2-copy" may name a
   * different template there.
   */
  localIds: ReadonlySet<string>;
};

export type TemplatesAction =
  | { type: "loaded"; templates: ListingTemplate[] }
  | { type: "loadFailed"; samples: ListingTemplate[] }
  | { type: "added"; template: ListingTemplate }
  | { type: "removed"; id: string }
  | { type: "replaced"; id: string; template: ListingTemplate }
  | { type: "flipped"; id: string; unsaved: boolean }
  | { type: "duplicated"; id: string; now: Date };

export const initialTemplatesState: TemplatesState = {
  templates: [],
  showingSamples: false,
  unsavedChanges: false,
  localIds: new Set(),
};

export function templatesReducer(state: TemplatesState, action: TemplatesAction): TemplatesState {
  switch (action.type) {
    case "loaded":
      return {
        templates: action.templates,
        showingSamples: false,
        unsavedChanges: false,
        localIds: new Set(),
      };
    case "loadFailed":
      return {
        templates: action.samples,
        showingSamples: true,
        unsavedChanges: false,
        localIds: new Set(action.samples.map((t) => t.id)),
      };
    case "added":
      return { ...state, templates: [...state.templates, action.template] };
    case "removed": {
      if (!state.templates.some((t) => t.id === action.id)) return state;
      const localIds = new Set(state.localIds);
      localIds.delete(action.id);
      return { ...state, templates: state.templates.filter((t) => t.id !== action.id), localIds };
    }
    case "replaced":
      return {
        ...state,
        templates: state.templates.map((t) => (t.id === action.id ? action.template : t)),
      };
    case "flipped": {
      if (!state.templates.some((t) => t.id === action.id)) return state;
      return {
        ...state,
        templates: state.templates.map((t) => (t.id === action.id ? { ...t, isActive: !t.isActive } : t)),
        unsavedChanges: state.unsavedChanges || action.unsaved,
      };
    }
    case "duplicated": {
      const original = state.templates.find((t) => t.id === action.id);
      if (!original) return state;
      const copy = duplicateTemplate(original, state.templates, action.now);
      return {
        ...state,
        templates: [...state.templates, copy],
        localIds: new Set(state.localIds).add(copy.id),
      };
    }
  }
}
