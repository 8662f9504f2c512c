import { marketplaceColor, marketplaceLabel, type SellThroughEntry } from "../../api/records";
import { BorderBeam } from "../../ui/BorderBeam";
import { THEME_COLORS } from "../../ui/themeColors";
import { formatDecimal } from "../../ui/format";
import { TiltCard, TiltCardBody, TiltCardLayer } from "../../ui/TiltCard";
import { byDescending } from "./figures";

export type SellThroughGridProps = { data: SellThroughEntry[] };

/** A ring swept clockwise from twelve o'clock over the rate's share of the turn. */
function ringFill(color: string | undefined, rate: number): string | undefined {
  if (!color) return undefined;
  return `conic-gradient(${color} 0% ${rate}%, transparent ${rate}% 100%)`;
}

export function SellThroughGrid({ data }: SellThroughGridProps) {
  const entries = byDescending(data, (entry) => entry.rate);
  return (
    <div className="grid grid-cols-2 gap-4 md:grid-cols-3">
      {entries.map((entry, index) => {
        const color = marketplaceColor(entry.marketplace);
        return (
          <TiltCard key={`${index}-${entry.marketplace}`} containerClassName="py-1">
            <TiltCardBody className="relative flex flex-col items-center rounded-xl bg-bg-tertiary p-4" data-testid="sell-through">
              {index === 0 && <BorderBeam size={60} duration={8} colorFrom={color} colorTo={THEME_COLORS.pwYellow} />}
              <TiltCardLayer translateZ={15} className="mb-2">
                <div className="relative mx-auto size-16 rounded-full" style={{ background: ringFill(color, entry.rate) }}>
                  <div className="absolute inset-2 flex items-center justify-center rounded-full bg-bg-tertiary">
                    <span className="text-base font-bold" style={{ color }}>
                      {formatDecimal(entry.rate, 0)}%
                    </span>
                  </div>
                </div>
              </TiltCardLayer>
              <TiltCardLayer translateZ={5}>
                <p className="text-sm text-text-secondary">{marketplaceLabel(entry.marketplace)}</p>
              </TiltCardLayer>
            </TiltCardBody>
          </TiltCard>
        );
      })}
    </div>
  );
}
