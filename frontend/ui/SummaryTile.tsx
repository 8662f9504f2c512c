import type { ReactNode } from "react";
import { BorderBeam } from "./BorderBeam";
import { SpotlightCard } from "./SpotlightCard";

export type SummaryTileProps = {
  icon: ReactNode;
  caption: string;
  value: ReactNode;
  /** Text colour class of the value. */
  valueClass: string;
  /** The emphasised tile of a row: a yellow border with a running beam instead of the spotlight. */
  highlighted?: boolean;
  valueTestId?: string;
};

/** A small figure tile: icon, caption and value, as the screens' summary rows show them. */
export function SummaryTile({ icon, caption, value, valueClass, highlighted = false, valueTestId }: SummaryTileProps) {
  const content = (
    <>
      {icon}
      <div>
        <p className="text-sm text-text-muted">{caption}</p>
        <p className={`font-semibold ${valueClass}`} data-testid={valueTestId}>
          {value}
        </p>
      </div>
    </>
  );
  if (highlighted) {
    return (
      <div className="relative flex items-center gap-3 overflow-hidden rounded-lg border border-pw-yellow/30 bg-bg-card p-4">
        <BorderBeam size={80} duration={10} />
        {content}
      </div>
    );
  }
  return (
    <SpotlightCard className="rounded-lg">
      <div className="flex items-center gap-3 rounded-lg border border-border bg-bg-card p-4">{content}</div>
    </SpotlightCard>
  );
}
