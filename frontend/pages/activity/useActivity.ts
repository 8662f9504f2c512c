import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { ApiError, alertsApi, listingsApi, operationsApi, tasksApi } from "../../api/client";
import type { ManualTask, SyncAlert, SyncOperation } from "../../api/records";
import { useServiceLoad } from "../../api/useServiceLoad";
import { dismissAlert, refreshActivity, useActivityFeed, wasDismissed } from "../../sync/activityFeed";
import { readAlerts, readOperations, readTasks } from "../../sync/syncRecords";
import { useNotices } from "../../ui/Notice";
import { freshSampleActivity } from "./sampleActivity";
import { operationHeading, taskHeading } from "./activityText";

/** A remote step; its listing's title once known. */
export type ActivityOperation = SyncOperation;

export type ActivityData = {
  alerts: SyncAlert[];
  /** Open tasks, oldest first. */
  tasks: ManualTask[];
  /** Steps the marketplace refused or that ran out of tries, newest first. */
  failed: ActivityOperation[];
  /** Steps still to be delivered, newest first. */
  pending: ActivityOperation[];
};

const EMPTY: ActivityData = { alerts: [], tasks: [], failed: [], pending: [] };

/** The three lists at once, as the screen shows them together. */
async function fetchActivity(): Promise<ActivityData> {
  const [alerts, tasks, operations] = await Promise.all([
    alertsApi.getAll(),
    tasksApi.getAll(),
    operationsApi.getAll({ states: ["PENDING", "FAILED"] }),
  ]);
  const steps = readOperations(operations);
  return {
    alerts: readAlerts(alerts),
    tasks: readTasks(tasks).filter((task) => !task.doneAt),
    failed: steps.filter((step) => step.state === "FAILED"),
    pending: steps.filter((step) => step.state === "PENDING"),
  };
}

// A screen full of steps for a few listings asks for each listing once.
const MOST_TITLES_ASKED = 50;

/**
 * The titles of the listings the steps belong to: the outbox names a listing
 * only by its id. Each is asked for once while the screen is shown; one that
 * cannot be read keeps its number.
 */
function useListingTitles(operations: readonly ActivityOperation[], enabled: boolean): ReadonlyMap<string, string> {
  const [titles, setTitles] = useState<ReadonlyMap<string, string>>(() => new Map());
  const asked = useRef(new Set<string>());
  useEffect(() => {
    if (!enabled) return;
    const wanted = [...new Set(operations.filter((step) => !step.listingTitle).map((step) => step.listingId))]
      .filter((id) => !asked.current.has(id))
      .slice(0, Math.max(0, MOST_TITLES_ASKED - asked.current.size));
    if (wanted.length === 0) return;
    for (const id of wanted) asked.current.add(id);
    let current = true;
    void Promise.allSettled(wanted.map((id) => listingsApi.getById(id))).then((answers) => {
      if (!current) return;
      const found = new Map<string, string>();
      answers.forEach((answer, index) => {
        const title = answer.status === "fulfilled" ? (answer.value as { title?: unknown } | null)?.title : undefined;
        if (typeof title === "string" && title !== "") found.set(wanted[index], title);
      });
      if (found.size > 0) setTitles((known) => new Map([...known, ...found]));
    });
    return () => {
      current = false;
    };
  }, [operations, enabled]);
  return titles;
}

/** The Activity screen's lists, their load and the seller's actions on them. */
export function useActivity() {
  const [data, setData] = useState<ActivityData>(EMPTY);
  const notices = useNotices();
  const { loading, showingSamples, reload } = useServiceLoad({
    request: fetchActivity,
    failureLog: "Failed to load activity:",
    fallback: freshSampleActivity,
    onData: setData,
  });

  // An alert dismissed on the banner leaves this list too.
  useActivityFeed();
  const alerts = data.alerts.filter((alert) => !wasDismissed(alert.id));

  const steps = useMemo(() => [...data.failed, ...data.pending], [data.failed, data.pending]);
  const titles = useListingTitles(steps, !showingSamples);
  const titled = useCallback(
    (step: ActivityOperation): ActivityOperation =>
      step.listingTitle || !titles.has(step.listingId) ? step : { ...step, listingTitle: titles.get(step.listingId) },
    [titles],
  );

  const refresh = useCallback(() => {
    reload();
    refreshActivity();
  }, [reload]);

  /** The task is done: it leaves the list and the sidebar's count. Fails with the service's refusal. */
  const markDone = useCallback(
    async (task: ManualTask) => {
      try {
        await tasksApi.done(task.id);
      } catch (error) {
        console.error("Failed to mark task done:", error);
        throw error;
      }
      setData((now) => ({ ...now, tasks: now.tasks.filter((other) => other.id !== task.id) }));
      refreshActivity();
      notices.show(`Done: ${taskHeading(task)}${task.listingTitle ? `, "${task.listingTitle}"` : ""}`);
    },
    [notices.show],
  );

  /** A failed step goes back to the outbox and joins the steps still to be sent. */
  const retry = useCallback(
    async (step: ActivityOperation) => {
      let answer: unknown;
      try {
        answer = await operationsApi.retry(step.id);
      } catch (error) {
        console.error("Failed to retry operation:", error);
        // No longer failed (tried again from elsewhere, or delivered): show where it stands.
        if (error instanceof ApiError && (error.status === 409 || error.status === 404)) reload();
        throw error;
      }
      const [again] = readOperations([answer]);
      const pending: ActivityOperation = { ...step, ...(again ?? {}), state: "PENDING", listingTitle: step.listingTitle };
      setData((now) => ({
        ...now,
        failed: now.failed.filter((other) => other.id !== step.id),
        pending: [pending, ...now.pending.filter((other) => other.id !== step.id)],
      }));
      notices.show(`Trying again: ${operationHeading(step)}`);
    },
    [notices.show, reload],
  );

  const dismiss = useCallback(async (alert: SyncAlert) => {
    try {
      await dismissAlert(alert.id);
    } catch (error) {
      console.error("Failed to dismiss alert:", error);
      throw error;
    }
    setData((now) => ({ ...now, alerts: now.alerts.filter((other) => other.id !== alert.id) }));
  }, []);

  return {
    loading,
    showingSamples,
    alerts,
    tasks: data.tasks,
    failed: data.failed.map(titled),
    pending: data.pending.map(titled),
    refresh,
    markDone,
    retry,
    dismiss,
    notices,
  };
}
