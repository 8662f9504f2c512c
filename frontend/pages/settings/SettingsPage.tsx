import {
  Bell,
  Check,
  CircleAlert,
  Database,
  ExternalLink,
  Link,
  Palette,
  RefreshCw,
  Save,
  Settings,
  Shield,
} from "lucide-react";
import { useState, type ReactNode } from "react";
import { marketplaceLabel, type Marketplace, type MarketplaceConnection } from "../../api/records";
import { BorderBeam } from "../../ui/BorderBeam";
import { Button } from "../../ui/Button";
import { asSentence } from "../../ui/format";
import { SampleDataNotice } from "../../ui/SampleDataNotice";
import { SpotlightCard } from "../../ui/SpotlightCard";
import { SummaryTile } from "../../ui/SummaryTile";
import { NoticeStack, useNotices } from "../../ui/Notice";
import { ConnectEbayDialog } from "./ConnectEbayDialog";
import { ConnectShopifyDialog } from "./ConnectShopifyDialog";
import { FeeRatesSection } from "./FeeRatesSection";
import { MarketplaceConnectionCard } from "./MarketplaceConnectionCard";
import { SettingsSection } from "./SettingsSection";
import {
  AUTOMATION_ROWS,
  MASKED_API_KEY,
  NOTIFICATION_ROWS,
  connectedCount,
  countOn,
} from "./settingsDefaults";
import { ToggleRow } from "./ToggleRow";
import { disconnectQuestion, useConnections } from "./useConnections";
import { useSettings } from "./useSettings";

const GOOGLE_LOGO_URL = "https://www.gstatic.com/images/branding/product/1x/googleg_48dp.png";

/** The marketplaces whose keys the service takes: each has its own connect dialog. */
type Connectable = "EBAY" | "SHOPIFY";
const isConnectable = (marketplace: Marketplace): marketplace is Connectable => marketplace === "EBAY" || marketplace === "SHOPIFY";

/** The sample connections are no real accounts: their actions only say what they would do. */
const SAMPLE_ACTIONS = {
  connect: (marketplace: Marketplace) => console.info("Connect to:", marketplace),
  disconnect: (marketplace: Marketplace) => {
    if (window.confirm(disconnectQuestion(marketplace))) console.info("Disconnect from:", marketplace);
  },
  sync: (marketplace: Marketplace) => console.info("Sync:", marketplace),
};

/** What the notice says once a connect dialog is done. */
function connectedText(marketplace: Marketplace, entry: MarketplaceConnection | undefined): string {
  const label = marketplaceLabel(marketplace);
  if (!entry || entry.status === "CONNECTED") {
    return entry?.accountName ? `Connected to ${label} as ${entry.accountName}` : `Connected to ${label}`;
  }
  return entry.lastError ? `${label} needs attention: ${entry.lastError.message}` : `${label} needs attention`;
}

type SaveButtonProps = { saving: boolean; saved: boolean; disabled: boolean; onSave: () => void };

function SaveButton({ saving, saved, disabled, onSave }: SaveButtonProps) {
  if (saving)
    return (
      <Button size="md" disabled>
        <RefreshCw size={20} className="animate-spin" aria-hidden="true" />
        Saving...
      </Button>
    );
  if (saved)
    return (
      <Button size="md" variant="secondary" onClick={onSave}>
        <Check size={20} aria-hidden="true" />
        Saved!
      </Button>
    );
  return (
    <Button size="md" onClick={onSave} disabled={disabled}>
      <Save size={20} aria-hidden="true" />
      Save Changes
    </Button>
  );
}

/** A save that did not go through: the switches keep what the user set, and nothing claims success. */
function SaveFailure({ text }: { text: string }) {
  return (
    <div role="alert" className="mb-8 flex items-start gap-3 rounded-xl border border-error/30 bg-error/10 p-4">
      <CircleAlert size={20} className="mt-0.5 shrink-0 text-error" aria-hidden="true" />
      <div>
        <p className="font-medium text-text-primary">Your settings were not saved</p>
        <p className="text-sm text-text-secondary">
          {asSentence(text)} Your changes are still on this screen.
        </p>
      </div>
    </div>
  );
}

function DataTile({ icon, title, subtitle }: { icon: ReactNode; title: string; subtitle: string }) {
  return (
    <SpotlightCard className="rounded-xl">
      <button
        type="button"
        className="flex w-full items-center gap-3 rounded-xl bg-bg-tertiary p-4 text-left transition-colors hover:bg-border"
      >
        {icon}
        <div>
          <p className="font-medium text-text-primary">{title}</p>
          <p className="text-sm text-text-muted">{subtitle}</p>
        </div>
      </button>
    </SpotlightCard>
  );
}

export function SettingsPage() {
  const { settings, loading, showingSamples, saving, saved, saveFailure, save, setNotification, setAutomation } =
    useSettings();
  const { notifications, automation } = settings;
  const links = useConnections();
  const connections = links.connections ?? [];
  const notices = useNotices();
  const [connecting, setConnecting] = useState<Connectable>();

  const connect = (marketplace: Marketplace) => {
    if (isConnectable(marketplace)) setConnecting(marketplace);
    else SAMPLE_ACTIONS.connect(marketplace);
  };
  const disconnect = async (marketplace: Marketplace) => {
    if (links.showingSamples) return SAMPLE_ACTIONS.disconnect(marketplace);
    if (window.confirm(disconnectQuestion(marketplace))) await links.disconnect(marketplace);
  };
  const sync = async (marketplace: Marketplace) => {
    if (links.showingSamples) return SAMPLE_ACTIONS.sync(marketplace);
    await links.sync(marketplace);
  };
  const connected = (marketplace: Connectable) => (entry: MarketplaceConnection | undefined) => {
    setConnecting(undefined);
    links.connected(marketplace, entry);
    notices.show(connectedText(marketplace, entry), !entry || entry.status === "CONNECTED" ? "success" : "info");
  };
  const sampleNotice = (showingSamples || links.showingSamples) && !loading && links.connections !== undefined;

  return (
    <div className="mx-auto max-w-4xl p-6">
      <header className="mb-8 flex items-center justify-between gap-4">
        <div>
          <h1 className="text-3xl font-bold text-text-primary">Settings</h1>
          <p className="mt-1 text-text-secondary">Configure your Parcelwise preferences</p>
          {sampleNotice && <SampleDataNotice className="mt-2" />}
        </div>
        <SaveButton saving={saving} saved={saved} disabled={loading} onSave={save} />
      </header>

      {saveFailure !== undefined && <SaveFailure text={saveFailure} />}

      {loading || links.connections === undefined ? (
        <div className="flex justify-center py-12" role="status" aria-label="Loading settings">
          <RefreshCw size={32} className="animate-spin text-pw-yellow" aria-hidden="true" />
        </div>
      ) : (
        <>
          <div className="mb-8 grid grid-cols-3 gap-4">
            <SummaryTile
              icon={<Link size={20} className="shrink-0 text-text-secondary" aria-hidden="true" />}
              caption="Connected"
              value={`${connectedCount(connections)} / ${connections.length}`}
              valueClass="text-text-primary"
            />
            <SummaryTile
              icon={<Bell size={20} className="shrink-0 text-pw-yellow" aria-hidden="true" />}
              caption="Notifications"
              value={`${countOn(notifications)} active`}
              valueClass="text-pw-yellow"
              highlighted
            />
            <SummaryTile
              icon={<Settings size={20} className="shrink-0 text-text-secondary" aria-hidden="true" />}
              caption="Automation"
              value={`${countOn(automation)} enabled`}
              valueClass="text-text-primary"
            />
          </div>

          <SettingsSection
            title="Marketplace Connections"
            description="Connect your marketplace accounts for automatic syncing"
            icon={Link}
          >
            <div className="flex flex-col gap-3">
              {connections.map((connection) => (
                <MarketplaceConnectionCard
                  key={connection.marketplace}
                  connection={connection}
                  note={links.notes[connection.marketplace]}
                  onConnect={() => connect(connection.marketplace)}
                  onDisconnect={() => disconnect(connection.marketplace)}
                  onSync={() => sync(connection.marketplace)}
                />
              ))}
            </div>
          </SettingsSection>

          <FeeRatesSection />

          <SettingsSection title="Notifications" description="Configure when and how you receive notifications" icon={Bell}>
            {NOTIFICATION_ROWS.map((row) => (
              <ToggleRow
                key={row.key}
                label={row.label}
                description={row.description}
                value={notifications[row.key]}
                onChange={(value) => setNotification(row.key, value)}
              />
            ))}
          </SettingsSection>

          <SettingsSection title="Automation" description="Configure automatic listing behaviors" icon={Settings}>
            {AUTOMATION_ROWS.map((row) => (
              <ToggleRow
                key={row.key}
                label={row.label}
                description={row.description}
                value={automation[row.key]}
                onChange={(value) => setAutomation(row.key, value)}
              />
            ))}
          </SettingsSection>

          <SettingsSection title="Data Management" description="Manage your listing data and exports" icon={Database}>
            <div data-testid="data-tiles" className="grid grid-cols-1 gap-4 md:grid-cols-2">
              <DataTile
                icon={<Database size={20} className="shrink-0 text-text-secondary" aria-hidden="true" />}
                title="Export All Data"
                subtitle="Download as CSV"
              />
              <DataTile
                icon={<RefreshCw size={20} className="shrink-0 text-text-secondary" aria-hidden="true" />}
                title="Sync All"
                subtitle="Refresh marketplace data"
              />
            </div>
            <div className="mt-4 flex items-start gap-3 rounded-xl border border-warning/30 bg-warning/10 p-4">
              <CircleAlert size={20} className="mt-0.5 shrink-0 text-warning" aria-hidden="true" />
              <div>
                <p className="font-medium text-text-primary">Data Retention</p>
                <p className="text-sm text-text-secondary">
                  Sold listings are retained for 2 years. Ended listings without sales are retained for 90 days.
                </p>
              </div>
            </div>
          </SettingsSection>

          <SettingsSection
            title="API & Integrations"
            description="Connect third-party services and manage API access"
            icon={Shield}
          >
            <div className="relative mb-4 overflow-hidden rounded-xl bg-bg-tertiary p-4">
              <BorderBeam size={100} duration={15} />
              <div className="mb-2 flex items-center justify-between">
                <p className="font-medium text-text-primary">API Key</p>
                <Button variant="ghost" size="sm">
                  Regenerate
                </Button>
              </div>
              <code data-testid="api-key" className="block w-full rounded-sm bg-bg-card px-3 py-2 font-mono text-sm text-text-muted">
                {MASKED_API_KEY}
              </code>
            </div>
            <SpotlightCard className="rounded-xl">
              <div className="flex items-center gap-3 rounded-xl bg-bg-tertiary p-4">
                <img src={GOOGLE_LOGO_URL} alt="Google Sheets" width={32} height={32} className="size-8 shrink-0" />
                <div className="min-w-0 flex-1">
                  <p className="font-medium text-text-primary">Google Sheets</p>
                  <p className="text-sm text-text-muted">Sync listings to spreadsheet</p>
                </div>
                <a
                  href="#"
                  // The link goes nowhere yet; keep the page where it is instead of jumping to the top.
                  onClick={(event) => event.preventDefault()}
                  className="flex items-center gap-1 text-sm text-pw-yellow hover:underline"
                >
                  Configure
                  <ExternalLink size={16} aria-hidden="true" />
                </a>
              </div>
            </SpotlightCard>
          </SettingsSection>

          <SettingsSection title="Appearance" description="Customize the look and feel" icon={Palette}>
            <div className="grid grid-cols-2 items-center gap-4">
              <div
                aria-current="true"
                className="relative overflow-hidden rounded-xl border-2 border-pw-yellow bg-bg-tertiary p-4"
              >
                <BorderBeam size={80} duration={10} />
                <div className="mb-2 flex h-20 w-full items-center justify-center rounded-lg bg-bg-primary">
                  <div className="size-8 rounded-sm bg-pw-yellow" />
                </div>
                <p className="text-center text-sm text-text-primary">Dark Theme</p>
              </div>
              <div aria-disabled="true" className="cursor-not-allowed rounded-xl border-2 border-transparent bg-bg-tertiary p-4 opacity-50">
                <div className="mb-2 flex h-20 w-full items-center justify-center rounded-lg bg-white">
                  <div className="size-8 rounded-sm bg-pw-yellow" />
                </div>
                <p className="text-center text-sm text-text-primary">Light Theme</p>
                <p className="text-center text-xs text-text-muted">Coming Soon</p>
              </div>
            </div>
          </SettingsSection>
        </>
      )}

      <ConnectEbayDialog
        isOpen={connecting === "EBAY"}
        onClose={() => setConnecting(undefined)}
        onChanged={(entry) => links.connected("EBAY", entry)}
        onConnected={connected("EBAY")}
      />
      <ConnectShopifyDialog isOpen={connecting === "SHOPIFY"} onClose={() => setConnecting(undefined)} onConnected={connected("SHOPIFY")} />
      <NoticeStack notices={notices.notices} onDismiss={notices.dismiss} />
    </div>
  );
}
