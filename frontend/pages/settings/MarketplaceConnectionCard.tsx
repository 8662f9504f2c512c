import { useEffect, useState } from "react";
import { Link } from "react-router";
import { Globe, RefreshCw } from "lucide-react";
import { marketplaceColor, marketplaceLabel, paleTint, type MarketplaceConnection } from "../../api/records";
import { timeSince } from "../../sync/syncText";
import { BorderBeam } from "../../ui/BorderBeam";
import { THEME_COLORS } from "../../ui/themeColors";
import { Button } from "../../ui/Button";
import { cn } from "../../ui/cn";
import { SpotlightCard } from "../../ui/SpotlightCard";
import type { CardNote } from "./useConnections";

type MarketplaceConnectionCardProps = {
  connection: MarketplaceConnection;
  /** A word after the card's last action: a sync started, or why the action failed. */
  note?: CardNote;
  onConnect: () => void;
  onDisconnect: () => void | Promise<void>;
  onSync: () => void | Promise<void>;
};

const ENVIRONMENT_LABELS = { sandbox: "Sandbox", production: "Production" } as const;

/** "2 hours ago", kept true while the card is shown: each second under a minute, then each 30 s. */
function Since({ iso }: { iso: string }) {
  const [now, setNow] = useState(() => Date.now());
  const recent = now - Date.parse(iso) < 60_000;
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), recent ? 1_000 : 30_000);
    return () => clearInterval(timer);
  }, [recent]);
  return <>{timeSince(iso, now) ?? iso}</>;
}

function countsText(pending: number, failed: number): string[] {
  const parts: string[] = [];
  if (pending > 0) parts.push(`${pending} waiting to be sent`);
  if (failed > 0) parts.push(`${failed} failed`);
  return parts;
}

/** The reason a connection needs the seller, when the service gave none of its own. */
function attentionReason(connection: MarketplaceConnection): string {
  if (connection.lastError) return connection.lastError.message;
  return connection.marketplace === "EBAY"
    ? "Waiting for your consent on eBay: connect again to finish"
    : `${marketplaceLabel(connection.marketplace) || connection.marketplace} needs you to connect again`;
}

export function MarketplaceConnectionCard({ connection, note, onConnect, onDisconnect, onSync }: MarketplaceConnectionCardProps) {
  const color = marketplaceColor(connection.marketplace);
  const label = marketplaceLabel(connection.marketplace) || connection.marketplace;
  const connected = connection.status === "CONNECTED";
  const attention = connection.status === "NEEDS_ATTENTION";
  const manual = connection.kind === "MANUAL" && connection.status === "NOT_CONNECTED";
  const [busy, setBusy] = useState<"sync" | "disconnect">();

  const run = (action: "sync" | "disconnect", work: () => void | Promise<void>) => async () => {
    if (busy) return;
    setBusy(action);
    try {
      await work();
    } finally {
      setBusy(undefined);
    }
  };

  let summary;
  if (connected) {
    const account = connection.accountName ?? label;
    summary = connection.lastSyncAt ? (
      <>
        {account} - Last synced <Since iso={connection.lastSyncAt} />
      </>
    ) : (
      `${account} - Not synced yet`
    );
  } else if (attention) {
    summary = <span className="text-warning">{attentionReason(connection)}</span>;
  } else if (manual) {
    summary = "Worked by hand: what to do there shows as tasks in Activity";
  } else {
    summary = "Not connected";
  }
  const counts = countsText(connection.pendingOperations, connection.failedOperations);
  const errorSince = timeSince(connection.lastError?.at, Date.now());

  return (
    <SpotlightCard className="rounded-xl">
      <div
        data-testid={`connection-${connection.marketplace}`}
        data-status={connection.status}
        className={cn(
          "relative flex items-center justify-between gap-4 overflow-hidden rounded-xl bg-bg-tertiary p-4",
          // Inset, so that the spotlight's clipping does not cut the ring away.
          connected && "ring-1 ring-pw-yellow/20 ring-inset",
          attention && "ring-1 ring-warning/30 ring-inset",
        )}
      >
        {connected && <BorderBeam size={80} duration={12} colorFrom={color} colorTo={THEME_COLORS.pwYellow} />}
        <div className="relative z-10 flex min-w-0 items-center gap-3">
          <div className="flex size-10 shrink-0 items-center justify-center rounded-lg" style={{ backgroundColor: paleTint(color) }}>
            <Globe size={20} style={{ color }} aria-hidden="true" />
          </div>
          <div className="min-w-0">
            <p className="flex items-center gap-2 font-medium text-text-primary">
              {label}
              {connection.environment && connection.status !== "NOT_CONNECTED" && (
                <span className="rounded-full bg-bg-card px-2 py-0.5 text-xs font-medium text-text-secondary">
                  {ENVIRONMENT_LABELS[connection.environment]}
                </span>
              )}
            </p>
            <p className="break-words text-sm text-text-muted">{summary}</p>
            {counts.length > 0 && (
              <p className="text-xs">
                <Link to="/activity" className="text-text-secondary hover:text-text-primary hover:underline">
                  {counts.map((part, index) => (
                    <span key={part} className={part.endsWith("failed") ? "text-error" : undefined}>
                      {index > 0 && " · "}
                      {part}
                    </span>
                  ))}
                </Link>
              </p>
            )}
            {connected && connection.lastError && (
              <p className="break-words text-xs text-error">
                Last error{errorSince ? ` ${errorSince}` : ""}: {connection.lastError.message}
              </p>
            )}
            {note && (
              <p role={note.tone === "error" ? "alert" : "status"} className={cn("break-words text-xs", note.tone === "error" ? "text-error" : "text-info")}>
                {note.text}
              </p>
            )}
          </div>
        </div>
        <div className="relative z-10 flex shrink-0 items-center gap-2">
          {connected || attention ? (
            <>
              {connected ? (
                <Button
                  variant="ghost"
                  size="sm"
                  onClick={run("sync", onSync)}
                  aria-label={`Sync ${label}`}
                  title="Sync"
                  disabled={busy !== undefined}
                >
                  <RefreshCw size={16} className={cn(busy === "sync" && "animate-spin")} aria-hidden="true" />
                </Button>
              ) : (
                <Button size="sm" onClick={onConnect}>
                  Reconnect
                </Button>
              )}
              <Button
                variant="ghost"
                size="sm"
                onClick={run("disconnect", onDisconnect)}
                loading={busy === "disconnect"}
                className="text-error hover:bg-error/10 hover:text-white"
              >
                Disconnect
              </Button>
            </>
          ) : manual ? (
            <Link
              to="/activity"
              className="rounded-lg px-3 py-1.5 text-xs font-semibold text-zinc-400 transition-colors hover:bg-dark-tertiary hover:text-white"
            >
              View tasks
            </Link>
          ) : (
            <Button size="sm" onClick={onConnect}>
              Connect
            </Button>
          )}
        </div>
      </div>
    </SpotlightCard>
  );
}
