import { useCallback, useReducer, useRef } from "react";
import { templatesApi } from "../../api/client";
import type { ListingTemplate, ListingTemplateChanges } from "../../api/records";
import { useServiceLoad } from "../../api/useServiceLoad";
import { failureText } from "../../ui/failureText";
import { freshSampleTemplates } from "./sampleTemplates";
import { changedTemplateMembers, copyBody, newTemplateBody, type TemplateFormValues } from "./templateForm";
import { initialTemplatesState, templatesReducer } from "./templatesState";

export const DELETE_QUESTION = "Are you sure you want to delete this template?";

/** What became of an action the user asked for; `failure` is the text to show when it did not happen. */
export type TemplateOutcome = { failure?: string };

function isRecord(value: unknown): value is ListingTemplate {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** A template as the screen holds it after changes made on the screen alone; null removes a member. */
function withChanges(template: ListingTemplate, changes: ListingTemplateChanges): ListingTemplate {
  const next: Record<string, unknown> = { ...template };
  for (const [key, value] of Object.entries(changes)) {
    if (value === null) delete next[key];
    else next[key] = value;
  }
  return next as unknown as ListingTemplate;
}

/**
 * The templates held by the screen and what the cards and the dialog do with
 * them. Only the newest load may replace the list, and nothing lands after
 * the screen was left.
 */
export function useTemplates() {
  const [state, dispatch] = useReducer(templatesReducer, initialTemplatesState);
  const { loading, reload } = useServiceLoad({
    request: async () => {
      const answer: unknown = await templatesApi.getAll();
      if (!Array.isArray(answer)) throw new TypeError("The templates answer is not a list");
      return answer as ListingTemplate[];
    },
    failureLog: "Failed to load templates:",
    fallback: freshSampleTemplates,
    onData: (templates, fromSamples) =>
      dispatch(fromSamples ? { type: "loadFailed", samples: templates } : { type: "loaded", templates }),
  });

  // Read by the actions at the moment they run, so they never act on an old list.
  const localIds = useRef(state.localIds);
  localIds.current = state.localIds;

  const remove = useCallback(async (template: ListingTemplate) => {
    if (!window.confirm(DELETE_QUESTION)) return;
    const { id } = template;
    if (localIds.current.has(id)) {
      dispatch({ type: "removed", id });
      return;
    }
    try {
      await templatesApi.delete(id);
      dispatch({ type: "removed", id });
    } catch (error) {
      console.error("Failed to delete template:", error);
    }
  }, []);

  const toggle = useCallback(async (template: ListingTemplate) => {
    const { id } = template;
    if (localIds.current.has(id)) {
      dispatch({ type: "flipped", id, unsaved: false });
      return;
    }
    try {
      const updated = await templatesApi.toggleActive(id);
      dispatch({ type: "replaced", id, template: updated });
    } catch (error) {
      console.error("Failed to toggle template:", error);
      // Keep the switch usable while the service is away; the notice says it is not saved.
      dispatch({ type: "flipped", id, unsaved: true });
    }
  }, []);

  /** Stores a copy; the built-in samples are not the service's, so theirs stay on the screen. */
  const duplicate = useCallback(async (template: ListingTemplate): Promise<TemplateOutcome> => {
    if (localIds.current.has(template.id)) {
      dispatch({ type: "duplicated", id: template.id, now: new Date() });
      return {};
    }
    try {
      const stored: unknown = await templatesApi.create(copyBody(template));
      if (!isRecord(stored)) throw new TypeError("The service did not answer the stored copy");
      dispatch({ type: "added", template: stored });
      return {};
    } catch (error) {
      console.error("Failed to duplicate template:", error);
      return { failure: failureText(error) };
    }
  }, []);

  const create = useCallback(async (values: TemplateFormValues): Promise<TemplateOutcome> => {
    try {
      const stored: unknown = await templatesApi.create(newTemplateBody(values));
      if (!isRecord(stored)) throw new TypeError("The service did not answer the new template");
      dispatch({ type: "added", template: stored });
      return {};
    } catch (error) {
      console.error("Failed to create template:", error);
      return { failure: failureText(error) };
    }
  }, []);

  const update = useCallback(async (template: ListingTemplate, values: TemplateFormValues): Promise<TemplateOutcome> => {
    const changes = changedTemplateMembers(template, values);
    if (Object.keys(changes).length === 0) return {};
    if (localIds.current.has(template.id)) {
      dispatch({ type: "replaced", id: template.id, template: withChanges(template, changes) });
      return {};
    }
    try {
      const updated: unknown = await templatesApi.update(template.id, changes);
      if (!isRecord(updated)) throw new TypeError("The service did not answer the updated template");
      dispatch({ type: "replaced", id: template.id, template: updated });
      return {};
    } catch (error) {
      console.error("Failed to update template:", error);
      return { failure: failureText(error) };
    }
  }, []);

  return { ...state, loading, load: reload, remove, toggle, duplicate, create, update };
}
