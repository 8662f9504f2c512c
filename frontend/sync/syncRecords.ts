// The connections' answers as the screens may draw them. A malformed entry
// (an older or newer service, a proxy's page) is left out rather than drawn
// half-empty, and ids the service may send as numbers become the opaque
// texts every other id is.

import type {
  ConnectionKind,
  ConnectionStatus,
  EbayCategory,
  ItemSpecific,
  ManualTask,
  Marketplace,
  MarketplaceConnection,
  OperationState,
  RemoteAction,
  SyncAlert,
  SyncOperation,
} from "../api/records";

type Loose = Record<string, unknown>;

const isObject = (value: unknown): value is Loose => typeof value === "object" && value !== null && !Array.isArray(value);
const text = (value: unknown): string | undefined => (typeof value === "string" && value !== "" ? value : undefined);
const count = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) && value > 0 ? Math.floor(value) : 0);
/** An id as the service's opaque text; a number is taken as its digits. */
const idText = (value: unknown): string | undefined =>
  typeof value === "number" && Number.isInteger(value) ? String(value) : text(value);
const oneOf = <T extends string>(value: unknown, codes: readonly T[]): T | undefined =>
  typeof value === "string" && (codes as readonly string[]).includes(value) ? (value as T) : undefined;

function listOf<T>(answer: unknown, read: (entry: Loose) => T | undefined): T[] {
  if (!Array.isArray(answer)) throw new TypeError("The service did not answer a list");
  const entries: T[] = [];
  for (const entry of answer) {
    const value = isObject(entry) ? read(entry) : undefined;
    if (value !== undefined) entries.push(value);
  }
  return entries;
}

const STATUSES: readonly ConnectionStatus[] = ["CONNECTED", "NOT_CONNECTED", "NEEDS_ATTENTION"];

export function readConnection(entry: unknown): MarketplaceConnection | undefined {
  if (!isObject(entry)) return undefined;
  const marketplace = text(entry.marketplace) as Marketplace | undefined;
  const status = oneOf(entry.status, STATUSES);
  if (!marketplace || !status) return undefined;
  const kind: ConnectionKind = entry.kind === "API" ? "API" : "MANUAL";
  const connection: MarketplaceConnection = {
    marketplace,
    kind,
    status,
    pendingOperations: count(entry.pendingOperations),
    failedOperations: count(entry.failedOperations),
  };
  const accountName = text(entry.accountName);
  if (accountName) connection.accountName = accountName;
  const environment = oneOf(entry.environment, ["sandbox", "production"] as const);
  if (environment) connection.environment = environment;
  const lastSyncAt = text(entry.lastSyncAt);
  if (lastSyncAt) connection.lastSyncAt = lastSyncAt;
  if (isObject(entry.lastError) && text(entry.lastError.message)) {
    connection.lastError = { at: text(entry.lastError.at) ?? "", message: text(entry.lastError.message)! };
  }
  if (typeof entry.pollSeconds === "number" && entry.pollSeconds > 0) connection.pollSeconds = entry.pollSeconds;
  return connection;
}

export const readConnections = (answer: unknown): MarketplaceConnection[] => listOf(answer, readConnection);

const ACTIONS: readonly RemoteAction[] = ["PUBLISH", "REVISE", "END"];
const STATES: readonly OperationState[] = ["PENDING", "DONE", "FAILED"];

export const readOperations = (answer: unknown): SyncOperation[] =>
  listOf(answer, (entry) => {
    const id = idText(entry.id);
    const listingId = idText(entry.listingId);
    const action = oneOf(entry.action, ACTIONS);
    const state = oneOf(entry.state, STATES);
    const marketplace = text(entry.marketplace) as Marketplace | undefined;
    if (!id || !listingId || !action || !state || !marketplace) return undefined;
    const operation: SyncOperation = { id, listingId, marketplace, action, state, attempts: count(entry.attempts) };
    const next = text(entry.nextAttemptAt);
    if (next) operation.nextAttemptAt = next;
    const lastError = text(entry.lastError);
    if (lastError) operation.lastError = lastError;
    const title = text(entry.listingTitle);
    if (title) operation.listingTitle = title;
    return operation;
  });

export const readTasks = (answer: unknown): ManualTask[] =>
  listOf(answer, (entry) => {
    const id = idText(entry.id);
    const listingId = idText(entry.listingId);
    const action = oneOf(entry.action, ["END", "PUBLISH"] as const);
    const marketplace = text(entry.marketplace) as Marketplace | undefined;
    if (!id || !listingId || !action || !marketplace) return undefined;
    const task: ManualTask = {
      id,
      listingId,
      marketplace,
      action,
      reason: text(entry.reason) ?? "",
      createdAt: text(entry.createdAt) ?? "",
    };
    const title = text(entry.listingTitle);
    if (title) task.listingTitle = title;
    const url = text(entry.marketplaceUrl);
    if (url) task.marketplaceUrl = url;
    const doneAt = text(entry.doneAt);
    if (doneAt) task.doneAt = doneAt;
    return task;
  });

export const readAlerts = (answer: unknown): SyncAlert[] =>
  listOf(answer, (entry) => {
    const id = idText(entry.id);
    if (!id || entry.kind !== "DOUBLE_SALE") return undefined;
    const listingIds = Array.isArray(entry.listingIds)
      ? entry.listingIds.map(idText).filter((listingId): listingId is string => listingId !== undefined)
      : [];
    return {
      id,
      kind: "DOUBLE_SALE",
      pwid: text(entry.pwid) ?? "",
      listingIds,
      at: text(entry.at) ?? "",
      detail: text(entry.detail) ?? "This item sold twice.",
    };
  });

export const readCategories = (answer: unknown): EbayCategory[] =>
  listOf(answer, (entry) => {
    const id = idText(entry.id);
    const name = text(entry.name);
    return id && name ? { id, name, path: text(entry.path) ?? "" } : undefined;
  });

export const readSpecifics = (answer: unknown): ItemSpecific[] =>
  listOf(answer, (entry) => {
    const name = text(entry.name);
    if (!name) return undefined;
    const values = Array.isArray(entry.values) ? entry.values.filter((value): value is string => typeof value === "string" && value !== "") : [];
    return { name, values };
  });
