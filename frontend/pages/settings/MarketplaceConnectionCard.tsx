import { Globe, RefreshCw } from "lucide-react";
import { marketplaceColor, marketplaceLabel, paleTint } from "../../api/records";
import { BorderBeam } from "../../ui/BorderBeam";
import { THEME_COLORS } from "../../ui/themeColors";
import { Button } from "../../ui/Button";
import { cn } from "../../ui/cn";
import { SpotlightCard } from "../../ui/SpotlightCard";
import type { MarketplaceConnection } from "./settingsDefaults";

type MarketplaceConnectionCardProps = {
  connection: MarketplaceConnection;
  onConnect: () => void;
  onDisconnect: () => void;
  onSync: () => void;
};

export function MarketplaceConnectionCard({ connection, onConnect, onDisconnect, onSync }: MarketplaceConnectionCardProps) {
  const color = marketplaceColor(connection.marketplace);
  const label = marketplaceLabel(connection.marketplace);

  return (
    <SpotlightCard className="rounded-xl">
      <div
        data-testid={`connection-${connection.marketplace}`}
        className={cn(
          "relative flex items-center justify-between overflow-hidden rounded-xl bg-bg-tertiary p-4",
          // Inset, so that the spotlight's clipping does not cut the ring away.
          connection.connected && "ring-1 ring-pw-yellow/20 ring-inset",
        )}
      >
        {connection.connected && <BorderBeam size={80} duration={12} colorFrom={color} colorTo={THEME_COLORS.pwYellow} />}
        <div className="relative z-10 flex items-center gap-3">
          <div className="flex size-10 shrink-0 items-center justify-center rounded-lg" style={{ backgroundColor: paleTint(color) }}>
            <Globe size={20} style={{ color }} aria-hidden="true" />
          </div>
          <div>
            <p className="font-medium text-text-primary">{label}</p>
            <p className="text-sm text-text-muted">
              {connection.connected ? `${connection.accountName} - Last synced ${connection.lastSync}` : "Not connected"}
            </p>
          </div>
        </div>
        <div className="relative z-10 flex items-center gap-2">
          {connection.connected ? (
            <>
              <Button variant="ghost" size="sm" onClick={onSync} aria-label={`Sync ${label}`} title="Sync">
                <RefreshCw size={16} aria-hidden="true" />
              </Button>
              <Button variant="ghost" size="sm" onClick={onDisconnect} className="text-error hover:bg-error/10 hover:text-white">
                Disconnect
              </Button>
            </>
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
