import type { ManualTask, SyncOperation } from "../../api/records";
import { marketplaceName } from "../../sync/syncText";

/** What a task asks of the seller, as its heading says it. */
export function taskHeading(task: Pick<ManualTask, "action" | "marketplace">): string {
  const where = marketplaceName(task.marketplace);
  return task.action === "END" ? `End this listing on ${where}` : `List this item on ${where}`;
}

const STEP_WORDS: Record<SyncOperation["action"], string> = {
  PUBLISH: "Publish on",
  REVISE: "Update on",
  END: "End on",
};

/** A remote step by what it does and where ("Publish on eBay"). */
export function operationHeading(operation: Pick<SyncOperation, "action" | "marketplace">): string {
  return `${STEP_WORDS[operation.action] ?? "Send to"} ${marketplaceName(operation.marketplace)}`;
}

/** How often a step was tried, for its line of small print. */
export function attemptsText(attempts: number): string {
  if (attempts <= 0) return "Not tried yet";
  return attempts === 1 ? "Tried once" : `Tried ${attempts} times`;
}
