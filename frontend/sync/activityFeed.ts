import { useSyncExternalStore } from "react";
import { ApiError, alertsApi, tasksApi } from "../api/client";
import type { SyncAlert } from "../api/records";
import { readAlerts, readTasks } from "./syncRecords";

/**
 * What the window shows on every screen about the marketplaces' work: how
 * many tasks wait for the seller (the sidebar's count) and the alerts not yet
 * dismissed (the banner). It is asked for while something shows it, every
 * 30 s and at once after an action that changes it, so that one poll serves
 * the sidebar and the banner together.
 */
export type ActivityFeed = {
  /** Open tasks; undefined until known, or when the service keeps no tasks (an older service). */
  openTasks?: number;
  alerts: readonly SyncAlert[];
};

export const ACTIVITY_POLL_MS = 30_000;

const NOTHING: ActivityFeed = Object.freeze({ alerts: Object.freeze([]) as readonly SyncAlert[] });

let feed: ActivityFeed = NOTHING;
const listeners = new Set<() => void>();
// Dismissed while shown: an answer already on its way when the seller
// dismissed an alert must not bring it back.
const dismissed = new Set<string>();
let timer: ReturnType<typeof setInterval> | undefined;
// Each start of the polling is a new era: an answer from before a stop is dropped.
let era = 0;
let newestAsk = 0;
let failing = false;

function publish(next: ActivityFeed) {
  feed = next;
  for (const listener of [...listeners]) listener();
}

/** A service without the new paths answers 404: it has no tasks or alerts to show, which is not a failure to repeat. */
const unknownToService = (error: unknown) => error instanceof ApiError && error.status === 404;

async function ask(): Promise<void> {
  const asked = ++newestAsk;
  const askedIn = era;
  const [tasks, alerts] = await Promise.allSettled([tasksApi.getAll(), alertsApi.getAll()]);
  if (askedIn !== era || asked !== newestAsk) return;

  const next: ActivityFeed = { ...feed };
  let failure: unknown;
  if (tasks.status === "fulfilled") {
    next.openTasks = readTasks(tasks.value).filter((task) => !task.doneAt).length;
  } else if (unknownToService(tasks.reason)) {
    delete next.openTasks;
  } else {
    // The count shown stays until the service answers again.
    failure = tasks.reason;
  }
  if (alerts.status === "fulfilled") {
    next.alerts = readAlerts(alerts.value).filter((alert) => !dismissed.has(alert.id));
  } else if (unknownToService(alerts.reason)) {
    next.alerts = NOTHING.alerts;
  } else {
    failure ??= alerts.reason;
  }
  // Logged once per outage, not every 30 s while it lasts.
  if (failure !== undefined && !failing) console.error("Failed to load activity:", failure);
  failing = failure !== undefined;
  publish(next);
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  if (listeners.size === 1) {
    era += 1;
    void ask();
    timer = setInterval(() => void ask(), ACTIVITY_POLL_MS);
  }
  return () => {
    listeners.delete(listener);
    if (listeners.size > 0) return;
    clearInterval(timer);
    timer = undefined;
    era += 1;
    feed = NOTHING;
    dismissed.clear();
    failing = false;
  };
}

const snapshot = () => feed;

export function useActivityFeed(): ActivityFeed {
  return useSyncExternalStore(subscribe, snapshot, snapshot);
}

/** Asks again at once, after an action that changes the tasks or the alerts. */
export function refreshActivity(): void {
  if (listeners.size > 0) void ask();
}

/** Dismisses an alert on the service; it leaves every place that shows it. Fails with the service's refusal. */
export async function dismissAlert(id: string): Promise<void> {
  await alertsApi.dismiss(id);
  if (listeners.size === 0) return;
  dismissed.add(id);
  publish({ ...feed, alerts: feed.alerts.filter((alert) => alert.id !== id) });
}

/** Whether an alert was dismissed while the window showed it, for a screen that loaded the alerts itself. */
export function wasDismissed(id: string): boolean {
  return dismissed.has(id);
}
