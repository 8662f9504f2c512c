import { useState, type ReactNode } from "react";
import { Link } from "react-router";
import { CircleAlert, ExternalLink, ListTodo, RefreshCw, TriangleAlert, type LucideIcon } from "lucide-react";
import type { ManualTask, SyncAlert } from "../../api/records";
import { webAddress } from "../../listing/externalUrl";
import { listingDetailsPath } from "../../listing/listingPaths";
import { AlertListingLinks } from "../../sync/AlertListingLinks";
import { marketplaceName, timeSince, timeUntil } from "../../sync/syncText";
import { Button } from "../../ui/Button";
import { cn } from "../../ui/cn";
import { failureText } from "../../ui/failureText";
import { NoticeStack } from "../../ui/Notice";
import { SampleDataNotice } from "../../ui/SampleDataNotice";
import { SpotlightCard } from "../../ui/SpotlightCard";
import { SummaryTile } from "../../ui/SummaryTile";
import { attemptsText, operationHeading, taskHeading } from "./activityText";
import { useActivity, type ActivityOperation } from "./useActivity";

const ROW = "flex flex-col gap-3 rounded-lg bg-bg-tertiary p-4 md:flex-row md:items-center md:justify-between";
const LINK = "text-pw-yellow hover:underline";

/** One row's action: busy until the service answers, and its refusal under the row. */
function useRowAction() {
  const [busy, setBusy] = useState(false);
  const [refusal, setRefusal] = useState<string>();
  const run = async (work: () => Promise<void>) => {
    if (busy) return;
    setBusy(true);
    setRefusal(undefined);
    try {
      await work();
    } catch (error) {
      setRefusal(failureText(error));
    } finally {
      setBusy(false);
    }
  };
  return { busy, refusal, run };
}

function Refusal({ text }: { text?: string }) {
  return text ? (
    <p role="alert" className="mt-1 text-sm text-error">
      {text}
    </p>
  ) : null;
}

function ListingLink({ id, title }: { id: string; title?: string }) {
  return (
    <Link to={listingDetailsPath(id)} className={cn(LINK, "break-words")}>
      {title || `Listing ${id}`}
    </Link>
  );
}

type SectionProps = {
  title: string;
  description: string;
  icon: LucideIcon;
  iconClass: string;
  empty: string;
  count: number;
  children: ReactNode;
};

/** A titled card of the screen; its title names the region. */
function ActivitySection({ title, description, icon: Icon, iconClass, empty, count, children }: SectionProps) {
  return (
    <SpotlightCard className="rounded-xl">
      <section aria-label={title} className="rounded-xl border border-border bg-bg-card p-6">
        <div className="mb-4 flex items-start gap-4">
          <div className="rounded-lg bg-bg-tertiary p-3">
            <Icon className={cn("size-5", iconClass)} aria-hidden="true" />
          </div>
          <div>
            <h2 className="text-lg font-semibold text-text-primary">{title}</h2>
            <p className="mt-1 text-sm text-text-secondary">{description}</p>
          </div>
        </div>
        {count === 0 ? <p className="text-sm text-text-muted">{empty}</p> : <ul className="flex flex-col gap-3">{children}</ul>}
      </section>
    </SpotlightCard>
  );
}

function AlertRow({ alert, onDismiss }: { alert: SyncAlert; onDismiss: (alert: SyncAlert) => Promise<void> }) {
  const action = useRowAction();
  const since = timeSince(alert.at, Date.now());
  return (
    <li className={ROW}>
      <div className="min-w-0 flex-1">
        <p className="font-medium text-text-primary">This item sold twice</p>
        <p className="break-words text-sm text-text-secondary">{alert.detail}</p>
        <AlertListingLinks alert={alert} className="mt-1" />
        {since && <p className="mt-1 text-xs text-text-muted">Found {since}</p>}
        <Refusal text={action.refusal} />
      </div>
      <Button variant="secondary" size="sm" className="shrink-0" loading={action.busy} onClick={() => action.run(() => onDismiss(alert))}>
        Dismiss
      </Button>
    </li>
  );
}

function TaskRow({ task, onDone }: { task: ManualTask; onDone: (task: ManualTask) => Promise<void> }) {
  const action = useRowAction();
  const page = webAddress(task.marketplaceUrl);
  const since = timeSince(task.createdAt, Date.now());
  const heading = taskHeading(task);
  // The service's reason often says what the heading says already.
  const reason = task.reason && task.reason !== heading ? task.reason : undefined;
  return (
    <li className={ROW} data-slot="task">
      <div className="min-w-0 flex-1">
        <p className="font-medium text-text-primary">{heading}</p>
        <p className="text-sm">
          <ListingLink id={task.listingId} title={task.listingTitle} />
        </p>
        {reason && <p className="break-words text-sm text-text-secondary">{reason}</p>}
        {since && <p className="mt-1 text-xs text-text-muted">Added {since}</p>}
        <Refusal text={action.refusal} />
      </div>
      <div className="flex shrink-0 items-center gap-3">
        {page && (
          <a href={page} target="_blank" rel="noopener noreferrer" className={cn(LINK, "inline-flex items-center gap-1 text-sm")}>
            Open {marketplaceName(task.marketplace)}
            <ExternalLink className="size-3.5" aria-hidden="true" />
          </a>
        )}
        <Button size="sm" loading={action.busy} onClick={() => action.run(() => onDone(task))}>
          Mark done
        </Button>
      </div>
    </li>
  );
}

function OperationRow({ step, onRetry }: { step: ActivityOperation; onRetry?: (step: ActivityOperation) => Promise<void> }) {
  const action = useRowAction();
  const next = step.state === "PENDING" ? timeUntil(step.nextAttemptAt, Date.now()) : undefined;
  return (
    <li className={ROW} data-slot="operation">
      <div className="min-w-0 flex-1">
        <p className="font-medium text-text-primary">{operationHeading(step)}</p>
        <p className="text-sm">
          <ListingLink id={step.listingId} title={step.listingTitle} />
        </p>
        {step.lastError && (
          <p className={cn("break-words text-sm", step.state === "FAILED" ? "text-error" : "text-text-secondary")}>{step.lastError}</p>
        )}
        <p className="mt-1 text-xs text-text-muted">
          {attemptsText(step.attempts)}
          {next && ` · next try ${next}`}
        </p>
        <Refusal text={action.refusal} />
      </div>
      {onRetry && (
        <Button variant="secondary" size="sm" className="shrink-0" loading={action.busy} onClick={() => action.run(() => onRetry(step))}>
          <RefreshCw className="size-4" aria-hidden="true" />
          Retry
        </Button>
      )}
    </li>
  );
}

/** What the marketplaces need from the seller, and what Parcelwise still owes them, at /activity. */
export function ActivityPage() {
  const activity = useActivity();
  const { alerts, tasks, failed, pending } = activity;

  return (
    <div className="flex flex-col p-6">
      <header className="mb-6 flex flex-col gap-4 md:flex-row md:items-center md:justify-between">
        <div>
          <h1 className="text-3xl/[1.2] font-bold text-text-primary">Activity</h1>
          <p className="mt-1 text-text-secondary">What your marketplaces need from you, and what is still on its way to them</p>
          {activity.showingSamples && !activity.loading && <SampleDataNotice className="mt-2" />}
        </div>
        <Button variant="secondary" onClick={activity.refresh}>
          <RefreshCw className={cn("size-5", activity.loading && "animate-spin")} aria-hidden="true" />
          Refresh
        </Button>
      </header>

      {activity.loading ? (
        <div className="flex justify-center py-12" role="status" aria-label="Loading activity">
          <RefreshCw className="size-8 animate-spin text-pw-yellow" aria-hidden="true" />
        </div>
      ) : (
        <>
          <div className="mb-6 grid grid-cols-2 gap-4 md:grid-cols-4">
            <SummaryTile
              icon={<TriangleAlert className="size-5 shrink-0 text-error" aria-hidden="true" />}
              caption="Alerts"
              value={alerts.length}
              valueClass="text-text-primary"
            />
            <SummaryTile
              icon={<ListTodo className="size-5 shrink-0 text-pw-yellow" aria-hidden="true" />}
              caption="Tasks"
              value={tasks.length}
              valueClass="text-pw-yellow"
              highlighted={tasks.length > 0}
            />
            <SummaryTile
              icon={<CircleAlert className="size-5 shrink-0 text-error" aria-hidden="true" />}
              caption="Failed"
              value={failed.length}
              valueClass="text-text-primary"
            />
            <SummaryTile
              icon={<RefreshCw className="size-5 shrink-0 text-info" aria-hidden="true" />}
              caption="Sending"
              value={pending.length}
              valueClass="text-text-primary"
            />
          </div>

          <div className="flex flex-col gap-6">
            <ActivitySection
              title="Alerts"
              description="Sales that need you at once"
              icon={TriangleAlert}
              iconClass="text-error"
              empty="No alerts."
              count={alerts.length}
            >
              {alerts.map((alert) => (
                <AlertRow key={alert.id} alert={alert} onDismiss={activity.dismiss} />
              ))}
            </ActivitySection>
            <ActivitySection
              title="Tasks"
              description="Marketplaces without a connection are worked by hand: do these there, then mark them done"
              icon={ListTodo}
              iconClass="text-pw-yellow"
              empty="Nothing to do by hand."
              count={tasks.length}
            >
              {tasks.map((task) => (
                <TaskRow key={task.id} task={task} onDone={activity.markDone} />
              ))}
            </ActivitySection>
            <ActivitySection
              title="Failed"
              description="Changes a marketplace refused, or that could not reach it after every try"
              icon={CircleAlert}
              iconClass="text-error"
              empty="Nothing failed."
              count={failed.length}
            >
              {failed.map((step) => (
                <OperationRow key={step.id} step={step} onRetry={activity.retry} />
              ))}
            </ActivitySection>
            <ActivitySection
              title="Sending"
              description="Changes on their way to your marketplaces"
              icon={RefreshCw}
              iconClass="text-info"
              empty="Nothing waiting to be sent."
              count={pending.length}
            >
              {pending.map((step) => (
                <OperationRow key={step.id} step={step} />
              ))}
            </ActivitySection>
          </div>
        </>
      )}
      <NoticeStack notices={activity.notices.notices} onDismiss={activity.notices.dismiss} />
    </div>
  );
}
