import { useCallback, useEffect, useId, useRef, useState, type FormEvent, type KeyboardEvent } from "react";
import { RefreshCw, Search } from "lucide-react";
import { ApiError, connectionsApi, listingsApi } from "../api/client";
import type { EbayCategory, ItemSpecific, Listing } from "../api/records";
import { readCategories, readSpecifics } from "../sync/syncRecords";
import { Button } from "../ui/Button";
import { cn } from "../ui/cn";
import { failureText } from "../ui/failureText";
import { DialogAlert, FIELD, FIELD_INVALID, FieldError, useOpening } from "../ui/formParts";
import { Input } from "../ui/Input";
import { Label } from "../ui/Label";
import { Modal } from "../ui/Modal";
import type { CategoryRequest, ChooseCategory } from "./ebayCategory";

const LABEL = "mb-2 block text-text-secondary";
const FOOTER = "flex justify-end gap-3 border-t border-border pt-4";

type Load<T> = { state: "loading" } | { state: "loaded"; value: T } | { state: "failed"; message: string };

/** Why eBay's categories or specifics could not be shown: the service's reason (eBay's own words), or a plain word. */
const loadFailure = (error: unknown) => (error instanceof ApiError && error.message ? error.message : "The listing service could not be reached.");

function Spinner({ label }: { label: string }) {
  return (
    <div className="flex justify-center py-4" role="status" aria-label={label}>
      <RefreshCw className="size-5 animate-spin text-pw-yellow" aria-hidden="true" />
    </div>
  );
}

/** The specifics a seller has given so far, starting from those the listing holds. */
function startingValues(listing: Listing): Record<string, string> {
  const given = listing.itemSpecifics;
  if (typeof given !== "object" || given === null) return {};
  return Object.fromEntries(Object.entries(given).filter(([, value]) => typeof value === "string"));
}

function CategoryForm({ request, onCancel, onSaved }: { request: CategoryRequest; onCancel: () => void; onSaved: (listing: Listing) => void }) {
  const id = useId();
  const { listing } = request;
  const [query, setQuery] = useState(listing.title ?? "");
  const [categories, setCategories] = useState<Load<EbayCategory[]>>({ state: "loading" });
  const [chosen, setChosen] = useState<EbayCategory | undefined>(
    request.categoryId ? { id: request.categoryId, name: `Category ${request.categoryId}`, path: "" } : undefined,
  );
  const [specifics, setSpecifics] = useState<Load<ItemSpecific[]> | undefined>(
    request.categoryId && request.specifics ? { state: "loaded", value: request.specifics } : undefined,
  );
  const [values, setValues] = useState<Record<string, string>>(() => startingValues(listing));
  const [problems, setProblems] = useState<Record<string, string>>({});
  const [categoryProblem, setCategoryProblem] = useState<string>();
  const [sending, setSending] = useState(false);
  const [refusal, setRefusal] = useState<string>();
  // Only the newest search and the newest category's specifics may land.
  const newestSearch = useRef(0);
  const newestSpecifics = useRef(0);

  const search = useCallback(async (words: string) => {
    const asked = ++newestSearch.current;
    setCategories({ state: "loading" });
    try {
      const found = readCategories(await connectionsApi.ebayCategories(words.trim()));
      if (asked !== newestSearch.current) return;
      setCategories({ state: "loaded", value: found });
      // The category the listing already has takes its name from eBay's words when they hold it.
      setChosen((now) => (now && !now.path ? (found.find((category) => category.id === now.id) ?? now) : now));
    } catch (error) {
      console.error("Failed to load eBay categories:", error);
      if (asked === newestSearch.current) setCategories({ state: "failed", message: loadFailure(error) });
    }
  }, []);

  const loadSpecifics = useCallback(async (categoryId: string) => {
    const asked = ++newestSpecifics.current;
    setSpecifics({ state: "loading" });
    try {
      const found = readSpecifics(await connectionsApi.ebaySpecifics(categoryId));
      if (asked === newestSpecifics.current) setSpecifics({ state: "loaded", value: found });
    } catch (error) {
      console.error("Failed to load the category's item specifics:", error);
      if (asked === newestSpecifics.current) setSpecifics({ state: "failed", message: loadFailure(error) });
    }
  }, []);

  useEffect(() => {
    void search(listing.title ?? "");
    if (request.categoryId && !request.specifics) void loadSpecifics(request.categoryId);
    // Once, as the dialog opens; later searches are the seller's.
  }, []);

  const choose = (category: EbayCategory) => {
    setChosen(category);
    setCategoryProblem(undefined);
    setProblems({});
    void loadSpecifics(category.id);
  };

  const searchOnEnter = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Enter") return;
    // Enter in the search field searches; it must not save the listing.
    event.preventDefault();
    if (query.trim() !== "") void search(query);
  };

  const required = specifics?.state === "loaded" ? specifics.value : [];

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (sending) return;
    if (!chosen) {
      setCategoryProblem("Choose one of eBay's categories");
      return;
    }
    if (specifics?.state !== "loaded") return;
    const found: Record<string, string> = {};
    for (const { name } of required) if ((values[name] ?? "").trim() === "") found[name] = `eBay needs the ${name} for this category`;
    setProblems(found);
    if (Object.keys(found).length > 0) return;
    setRefusal(undefined);
    setSending(true);
    try {
      const itemSpecifics = Object.fromEntries(
        Object.entries(values)
          .map(([name, value]) => [name, value.trim()] as const)
          .filter(([, value]) => value !== ""),
      );
      const saved = await listingsApi.update(listing.id, { categoryId: chosen.id, itemSpecifics });
      onSaved(saved);
    } catch (error) {
      console.error("Failed to save the eBay category:", error);
      setRefusal(failureText(error));
      setSending(false);
    }
  };

  return (
    <form className="flex flex-col gap-4" noValidate onSubmit={submit}>
      {request.reason ? (
        <p className="rounded-lg border border-warning/30 bg-warning/10 px-3 py-2 text-sm text-warning">{request.reason}</p>
      ) : (
        <p className="text-sm text-text-secondary">
          eBay lists <span className="text-text-primary">{listing.title}</span> only in a category, with the item specifics
          that category asks for.
        </p>
      )}

      <div>
        <Label htmlFor={`${id}-search`} className={LABEL}>
          Search eBay's categories
        </Label>
        <div className="flex gap-2">
          <div className="relative min-w-0 flex-1">
            <Search className="pointer-events-none absolute left-3 top-1/2 z-10 size-4 -translate-y-1/2 text-text-muted" aria-hidden="true" />
            <Input
              id={`${id}-search`}
              name="categorySearch"
              className="pl-9"
              value={query}
              onChange={(event) => setQuery(event.target.value)}
              onKeyDown={searchOnEnter}
            />
          </div>
          <Button variant="secondary" disabled={query.trim() === ""} onClick={() => void search(query)}>
            Search
          </Button>
        </div>
      </div>

      {categories.state === "loading" ? (
        <Spinner label="Loading eBay categories" />
      ) : categories.state === "failed" ? (
        <p role="alert" className="text-sm text-error">
          {categories.message}
        </p>
      ) : categories.value.length === 0 ? (
        <p className="text-sm text-text-muted">eBay suggested no category for these words. Try other words.</p>
      ) : (
        <fieldset className="flex max-h-64 flex-col gap-2 overflow-y-auto" aria-describedby={categoryProblem ? `${id}-category-error` : undefined}>
          <legend className="mb-2 text-sm font-medium text-text-secondary">eBay's suggestions</legend>
          {categories.value.map((category) => (
            <label
              key={category.id}
              className={cn(
                "flex cursor-pointer items-start gap-3 rounded-lg border border-border bg-bg-tertiary px-3 py-2 text-sm transition-colors hover:border-border-hover",
                chosen?.id === category.id && "border-pw-yellow",
              )}
            >
              <input
                type="radio"
                name="category"
                value={category.id}
                className="mt-0.5 size-4 accent-pw-yellow"
                checked={chosen?.id === category.id}
                onChange={() => choose(category)}
              />
              <span className="min-w-0">
                <span className="block text-text-primary">{category.name}</span>
                {category.path && <span className="block text-xs text-text-muted">{category.path}</span>}
              </span>
            </label>
          ))}
        </fieldset>
      )}
      <FieldError id={`${id}-category-error`}>{categoryProblem}</FieldError>

      {chosen && (
        <section aria-label="Item specifics" className="flex flex-col gap-4 border-t border-border pt-4">
          <p className="text-sm text-text-secondary">
            Item specifics for <span className="text-text-primary">{chosen.name}</span>
          </p>
          {specifics === undefined || specifics.state === "loading" ? (
            <Spinner label="Loading item specifics" />
          ) : specifics.state === "failed" ? (
            <p role="alert" className="text-sm text-error">
              {specifics.message}
            </p>
          ) : required.length === 0 ? (
            <p className="text-sm text-text-muted">This category needs no item specifics.</p>
          ) : (
            required.map(({ name, values: choices }, index) => {
              const fieldId = `${id}-specific-${index}`;
              const problem = problems[name];
              const shared = {
                id: fieldId,
                name: `specific-${name}`,
                value: values[name] ?? "",
                onChange: (event: { target: { value: string } }) => {
                  setValues((now) => ({ ...now, [name]: event.target.value }));
                  if (problem) setProblems((now) => Object.fromEntries(Object.entries(now).filter(([other]) => other !== name)));
                },
                "aria-invalid": problem ? true : undefined,
                "aria-describedby": problem ? `${fieldId}-error` : undefined,
              };
              return (
                <div key={name}>
                  <Label htmlFor={fieldId} className={LABEL}>
                    {name}
                  </Label>
                  {choices.length > 0 ? (
                    <select {...shared} className={cn(FIELD, problem && FIELD_INVALID)}>
                      <option value="">Choose...</option>
                      {/* A value the listing holds stays choosable, even where eBay's list has it no more. */}
                      {[...new Set([...choices, ...(values[name] && !choices.includes(values[name]) ? [values[name]] : [])])].map((choice) => (
                        <option key={choice} value={choice}>
                          {choice}
                        </option>
                      ))}
                    </select>
                  ) : (
                    <Input {...shared} className={cn(problem && "ring-error")} />
                  )}
                  <FieldError id={`${fieldId}-error`}>{problem}</FieldError>
                </div>
              );
            })
          )}
        </section>
      )}

      <DialogAlert>{refusal}</DialogAlert>
      <div className={FOOTER}>
        <Button variant="secondary" onClick={onCancel}>
          Cancel
        </Button>
        <Button type="submit" loading={sending} disabled={specifics?.state === "loading"}>
          Save and {request.verb}
        </Button>
      </div>
    </form>
  );
}

export type EbayCategoryDialogProps = {
  request: CategoryRequest | null;
  onClose: () => void;
  onSaved: (listing: Listing) => void;
};

/** Asks for the eBay category and its item specifics a listing needs before eBay takes it. */
export function EbayCategoryDialog({ request, onClose, onSaved }: EbayCategoryDialogProps) {
  const opening = useOpening(request !== null);
  // Kept while the dialog fades out after its owner cleared the request.
  const [shown, setShown] = useState(request);
  if (request !== null && request !== shown) setShown(request);
  return (
    <Modal isOpen={request !== null} onClose={onClose} title="eBay category" className="max-w-2xl">
      {shown && <CategoryForm key={opening} request={shown} onCancel={onClose} onSaved={onSaved} />}
    </Modal>
  );
}

type Pending = { request: CategoryRequest; resolve: (listing: Listing | null) => void };

/**
 * The category dialog as a question a listing action can ask: `choose`
 * opens it and completes with the listing as saved, or null when the seller
 * closed it. The screen draws the dialog with `dialog`.
 */
export function useEbayCategoryChooser(): { choose: ChooseCategory; dialog: EbayCategoryDialogProps } {
  const [pending, setPending] = useState<Pending | null>(null);
  const latest = useRef(pending);
  latest.current = pending;

  // A question still open when the screen goes is answered as cancelled, so no action waits for ever.
  useEffect(() => () => latest.current?.resolve(null), []);

  const choose = useCallback<ChooseCategory>(
    (request) =>
      new Promise((resolve) => {
        latest.current?.resolve(null);
        setPending({ request, resolve });
      }),
    [],
  );
  const onClose = useCallback(() => {
    latest.current?.resolve(null);
    setPending(null);
  }, []);
  const onSaved = useCallback((listing: Listing) => {
    latest.current?.resolve(listing);
    setPending(null);
  }, []);
  return { choose, dialog: { request: pending?.request ?? null, onClose, onSaved } };
}
