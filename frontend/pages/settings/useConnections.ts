import { useCallback, useEffect, useRef, useState } from "react";
import { connectionsApi } from "../../api/client";
import { marketplaceLabel, type Marketplace, type MarketplaceConnection } from "../../api/records";
import { useServiceLoad } from "../../api/useServiceLoad";
import { readConnection, readConnections } from "../../sync/syncRecords";
import { failureText } from "../../ui/failureText";
import { sampleConnections } from "./settingsDefaults";

/** A card's word after an action: that a sync started, or why an action failed. */
export type CardNote = { text: string; tone: "info" | "error" };

/** How often the cards ask the service again while shown: syncs finish and steps go out meanwhile. */
export const CONNECTIONS_REFRESH_MS = 30_000;
/** How long "Sync started" stays on its card. */
export const SYNC_NOTE_MS = 6_000;

async function fetchConnections(): Promise<MarketplaceConnection[]> {
  return readConnections(await connectionsApi.getAll());
}

/** The connection an action answered, when it is the one acted on: another's state must not land on this card. */
export function answeredEntry(answer: unknown, marketplace: Marketplace): MarketplaceConnection | undefined {
  const entry = readConnection(answer);
  return entry?.marketplace === marketplace ? entry : undefined;
}

type Held = { connections: MarketplaceConnection[]; samples: boolean };

/**
 * The marketplace connections as the service reports them, asked for again
 * every 30 s while the screen shows them. When the service cannot be reached,
 * or keeps no connections (an older service), the screen holds the sample
 * connections and their actions only write to the log; a refresh that
 * fails later keeps the last real answer rather than turning it into samples.
 */
export function useConnections() {
  const [held, setHeld] = useState<Held>();
  const [notes, setNotes] = useState<Partial<Record<Marketplace, CardNote>>>({});
  const [tick, setTick] = useState(0);
  const noteTimers = useRef(new Map<Marketplace, ReturnType<typeof setTimeout>>());
  const refreshTimers = useRef(new Set<ReturnType<typeof setTimeout>>());
  const latest = useRef(held);
  latest.current = held;

  useServiceLoad({
    request: fetchConnections,
    inputs: [tick],
    failureLog: "Failed to load connections:",
    fallback: sampleConnections,
    onData: (connections, samples) =>
      setHeld((now) => (samples && now !== undefined && !now.samples ? now : { connections, samples })),
  });

  // Real connections are asked for again while shown; samples are not: a
  // service that keeps no connections would only answer 404 every time.
  const live = held !== undefined && !held.samples;
  useEffect(() => {
    if (!live) return;
    const timer = setInterval(() => setTick((count) => count + 1), CONNECTIONS_REFRESH_MS);
    return () => clearInterval(timer);
  }, [live]);
  useEffect(() => {
    const timers = noteTimers.current;
    const refreshes = refreshTimers.current;
    return () => {
      for (const pending of timers.values()) clearTimeout(pending);
      for (const pending of refreshes) clearTimeout(pending);
    };
  }, []);

  const reload = useCallback(() => setTick((count) => count + 1), []);

  const note = useCallback((marketplace: Marketplace, next: CardNote | undefined, forMs?: number) => {
    const timers = noteTimers.current;
    clearTimeout(timers.get(marketplace));
    timers.delete(marketplace);
    setNotes((now) => ({ ...now, [marketplace]: next }));
    if (next && forMs !== undefined) {
      timers.set(
        marketplace,
        setTimeout(() => setNotes((now) => (now[marketplace] === next ? { ...now, [marketplace]: undefined } : now)), forMs),
      );
    }
  }, []);

  /** The service's answer for one marketplace takes that card's place; from the samples, the real list is asked for. */
  const replace = useCallback(
    (entry: MarketplaceConnection) => {
      if (!latest.current || latest.current.samples) {
        reload();
        return;
      }
      setHeld((now) =>
        now && { ...now, connections: now.connections.map((other) => (other.marketplace === entry.marketplace ? entry : other)) },
      );
    },
    [reload],
  );

  const sync = useCallback(
    async (marketplace: Marketplace) => {
      note(marketplace, undefined);
      try {
        const answer = await connectionsApi.sync(marketplace);
        const said = typeof answer?.message === "string" && answer.message !== "" ? answer.message : "Sync started";
        note(marketplace, { text: said, tone: "info" }, SYNC_NOTE_MS);
        // The poll runs on the service now; its outcome shows with the next answer.
        const refresh = setTimeout(() => {
          refreshTimers.current.delete(refresh);
          reload();
        }, SYNC_NOTE_MS);
        refreshTimers.current.add(refresh);
      } catch (error) {
        console.error("Failed to start sync:", error);
        note(marketplace, { text: failureText(error), tone: "error" });
      }
    },
    [note, reload],
  );

  const disconnect = useCallback(
    async (marketplace: Marketplace) => {
      note(marketplace, undefined);
      let answer: unknown;
      try {
        answer = await connectionsApi.disconnect(marketplace);
      } catch (error) {
        console.error("Failed to disconnect:", error);
        note(marketplace, { text: failureText(error), tone: "error" });
        return;
      }
      const entry = answeredEntry(answer, marketplace);
      // Done, whatever the answer holds; without the entry the list says where things stand.
      if (entry) replace(entry);
      else reload();
    },
    [note, replace],
  );

  /** A connect dialog's outcome: the card takes it (or, without one, the list is asked for), and any earlier word on the card goes. */
  const connected = useCallback(
    (marketplace: Marketplace, entry: MarketplaceConnection | undefined) => {
      note(marketplace, undefined);
      if (entry) replace(entry);
      else reload();
    },
    [note, replace, reload],
  );

  return {
    /** Undefined until the first answer (or the samples) is in. */
    connections: held?.connections,
    showingSamples: held?.samples ?? false,
    notes,
    sync,
    disconnect,
    connected,
  };
}

/** The question Disconnect asks first. */
export function disconnectQuestion(marketplace: Marketplace): string {
  return `Disconnect from ${marketplaceLabel(marketplace)}?`;
}
