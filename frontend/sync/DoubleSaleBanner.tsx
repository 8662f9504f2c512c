import { useState } from "react";
import { AnimatePresence, motion } from "motion/react";
import { TriangleAlert } from "lucide-react";
import type { SyncAlert } from "../api/records";
import { Button } from "../ui/Button";
import { failureText } from "../ui/failureText";
import { DEFAULT_TWEEN } from "../ui/motionRules";
import { dismissAlert, useActivityFeed } from "./activityFeed";
import { AlertListingLinks } from "./AlertListingLinks";

function DoubleSale({ alert }: { alert: SyncAlert }) {
  const [dismissing, setDismissing] = useState(false);
  const [refusal, setRefusal] = useState<string>();

  const dismiss = async () => {
    setDismissing(true);
    setRefusal(undefined);
    try {
      await dismissAlert(alert.id);
    } catch (error) {
      console.error("Failed to dismiss alert:", error);
      setRefusal(failureText(error));
      setDismissing(false);
    }
  };

  return (
    <motion.div
      role="alert"
      data-slot="double-sale"
      className="overflow-hidden"
      initial={{ opacity: 0, height: 0 }}
      animate={{ opacity: 1, height: "auto" }}
      exit={{ opacity: 0, height: 0 }}
      transition={DEFAULT_TWEEN}
    >
      <div className="flex items-start gap-3 border-b border-error/30 bg-error/10 px-6 py-3">
        <TriangleAlert className="mt-0.5 size-5 shrink-0 text-error" aria-hidden="true" />
        <div className="min-w-0 flex-1">
          <p className="font-medium text-text-primary">This item sold twice</p>
          <p className="break-words text-sm text-text-secondary">{alert.detail}</p>
          <AlertListingLinks alert={alert} className="mt-1" />
          {refusal && <p className="mt-1 text-sm text-error">{refusal}</p>}
        </div>
        <Button variant="ghost" size="sm" loading={dismissing} onClick={dismiss}>
          Dismiss
        </Button>
      </div>
    </motion.div>
  );
}

/**
 * Above every screen until the seller dismisses it: an item that sold twice
 * needs a buyer told, whatever screen the seller is on.
 */
export function DoubleSaleBanner() {
  const { alerts } = useActivityFeed();
  const shown = alerts.filter((alert) => alert.kind === "DOUBLE_SALE");
  return (
    <div data-slot="alert-banner" className="shrink-0">
      <AnimatePresence initial={false}>
        {shown.map((alert) => (
          <DoubleSale key={alert.id} alert={alert} />
        ))}
      </AnimatePresence>
    </div>
  );
}
