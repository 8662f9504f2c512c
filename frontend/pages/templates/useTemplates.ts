import { useCallback, useEffect, useReducer, useRef } from "react";
import { templatesApi } from "../../api/client";
import type { ListingTemplate } from "../../api/records";
import { freshSampleTemplates } from "./sampleTemplates";
import { initialTemplatesState, templatesReducer } from "./templatesState";

export const DELETE_QUESTION = "Are you sure you want to delete this template?";

/**
 * The templates held by the screen and what the cards do with them. Loads
 * start when the screen is shown and on refresh; only the newest load may
 * replace the list, and nothing lands after the screen was left.
 */
export function useTemplates() {
  const [state, dispatch] = useReducer(templatesReducer, initialTemplatesState);
  const mounted = useRef(false);
  const newestLoad = useRef(0);
  // Read by the actions at the moment they run, so they never act on an old list.
  const localIds = useRef(state.localIds);
  localIds.current = state.localIds;

  const load = useCallback(async () => {
    const ticket = ++newestLoad.current;
    dispatch({ type: "loadStarted" });
    try {
      const answer: unknown = await templatesApi.getAll();
      if (!Array.isArray(answer)) throw new TypeError("The templates answer is not a list");
      if (mounted.current && ticket === newestLoad.current)
        dispatch({ type: "loaded", templates: answer as ListingTemplate[] });
    } catch (error) {
      if (!mounted.current) return;
      console.error("Failed to load templates:", error);
      if (ticket === newestLoad.current) dispatch({ type: "loadFailed", samples: freshSampleTemplates() });
    }
  }, []);

  useEffect(() => {
    mounted.current = true;
    void load();
    return () => {
      mounted.current = false;
    };
  }, [load]);

  const remove = useCallback(async (template: ListingTemplate) => {
    if (!window.confirm(DELETE_QUESTION)) return;
    const { id } = template;
    if (localIds.current.has(id)) {
      dispatch({ type: "removed", id });
      return;
    }
    try {
      await templatesApi.delete(id);
      if (mounted.current) dispatch({ type: "removed", id });
    } catch (error) {
      if (mounted.current) console.error("Failed to delete template:", error);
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
      if (mounted.current) dispatch({ type: "replaced", id, template: updated });
    } catch (error) {
      if (!mounted.current) return;
      console.error("Failed to toggle template:", error);
      // Keep the switch usable while the service is away; the notice says it is not saved.
      dispatch({ type: "flipped", id, unsaved: true });
    }
  }, []);

  const duplicate = useCallback((template: ListingTemplate) => {
    dispatch({ type: "duplicated", id: template.id, now: new Date() });
  }, []);

  const edit = useCallback((template: ListingTemplate) => {
    console.info("Edit template:", template);
  }, []);

  return { ...state, load, remove, toggle, duplicate, edit };
}
