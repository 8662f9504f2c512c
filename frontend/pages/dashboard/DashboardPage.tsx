import {
  CircleCheckBig,
  CircleX,
  Clock,
  DollarSign,
  Package,
  RefreshCw,
  ShoppingBag,
  TrendingUp,
  type LucideIcon,
} from "lucide-react";
import { useState, type ReactNode } from "react";
import { Button } from "../../ui/Button";
import { cn } from "../../ui/cn";
import { formatCount, formatDecimal, formatPrice, formatTotal } from "../../ui/format";
import { NoticeStack, useNotices } from "../../ui/Notice";
import { SampleDataNotice } from "../../ui/SampleDataNotice";
import { CreateListingDialog } from "../../listing/CreateListingDialog";
import { SpotlightCard } from "../../ui/SpotlightCard";
import { BentoCell, BentoGrid } from "./BentoGrid";
import { MarketplaceSummaryRow } from "./MarketplaceSummaryRow";
import { overviewFigures, statusName, type OverviewFigures, type StatusCount } from "./overview";
import { RecentListingRow } from "./RecentListingRow";
import { StatCard } from "./StatCard";
import { TextReveal } from "./TextReveal";
import { useOverview } from "./useOverview";

export function DashboardPage() {
  const overview = useOverview();
  const notices = useNotices();
  const [creating, setCreating] = useState(false);
  return (
    <>
      <DashboardContent {...overview} onNewListing={() => setCreating(true)} />
      <CreateListingDialog
        isOpen={creating}
        onClose={() => setCreating(false)}
        onCreated={(listing) => {
          setCreating(false);
          notices.show(`Created "${listing.title}" as a draft.`);
          overview.refresh();
        }}
      />
      <NoticeStack notices={notices.notices} onDismiss={notices.dismiss} />
    </>
  );
}

function DashboardContent({
  loading,
  stats,
  showingSample,
  refresh,
  onNewListing,
}: ReturnType<typeof useOverview> & { onNewListing: () => void }) {
  if (loading) {
    return (
      <div className="flex min-h-screen items-center justify-center" role="status" aria-label="Loading statistics">
        <RefreshCw className="size-8 animate-spin text-pw-yellow" aria-hidden="true" />
      </div>
    );
  }

  const figures = overviewFigures(stats);
  return (
    <div className="min-h-screen p-6">
      <header className="mb-8">
        <TextReveal words="Dashboard" duration={0.3} />
        <p className="mt-1 text-text-secondary">Overview of your marketplace listings</p>
        {showingSample && <SampleDataNotice className="mt-2" />}
      </header>

      <div className="mb-8 grid grid-cols-1 gap-4 md:grid-cols-2 lg:grid-cols-4">
        <StatCard title="Total Listings" value={formatCount(figures.totalListings)} icon={Package} trend="up" trendValue="+12%" featured />
        <StatCard title="Active Listings" value={formatCount(figures.totalActive)} icon={ShoppingBag} color="success" />
        <StatCard title="Total Sold" value={formatCount(figures.totalSold)} icon={CircleCheckBig} color="info" />
        <StatCard title="Total Revenue" value={formatTotal(figures.totalRevenue)} icon={DollarSign} trend="up" trendValue="+8.5%" featured />
      </div>

      <div className="mb-8 grid grid-cols-1 gap-4 md:grid-cols-4">
        <StatCard title="Created Today" value={formatCount(figures.listingsCreatedToday)} icon={Package} color="text-secondary" />
        <StatCard title="Published Today" value={formatCount(figures.listingsPublishedToday)} icon={TrendingUp} color="info" />
        <StatCard title="Sold Today" value={formatCount(figures.soldToday)} icon={CircleCheckBig} color="success" />
        <StatCard title="Revenue Today" value={formatPrice(figures.revenueToday)} icon={DollarSign} />
      </div>

      <BentoGrid className="mb-8">
        <BentoCell
          className="md:col-span-1"
          title="Status Overview"
          description="Listing status distribution"
          icon={<CellIcon icon={Package} />}
          header={<StatusList counts={figures.statusCounts} />}
        />
        <BentoCell
          className="md:col-span-2"
          title="Marketplaces"
          description="Listings by platform"
          icon={<CellIcon icon={ShoppingBag} />}
          header={
            <div className="grid grid-cols-2 gap-2">
              {figures.marketplaceSummaries.map((row) => (
                <MarketplaceSummaryRow key={row.marketplace} {...row} />
              ))}
            </div>
          }
        />
        <BentoCell
          className="md:col-span-1"
          title="Performance"
          description="Key selling metrics"
          icon={<CellIcon icon={TrendingUp} />}
          header={<Performance figures={figures} />}
        />
        <BentoCell
          className="md:col-span-2"
          title="Recent Listings"
          description="Latest activity"
          icon={<CellIcon icon={Clock} />}
          header={
            // A list that scrolls takes the keyboard, so it can be scrolled without a pointer.
            <div className="flex max-h-40 flex-col gap-2 overflow-y-auto" role="region" aria-label="Recent listings" tabIndex={0}>
              {figures.recentListings.map(({ key, ...row }) => (
                <RecentListingRow key={key} {...row} />
              ))}
            </div>
          }
        />
      </BentoGrid>

      <div className="flex gap-4">
        <Button variant="primary" size="lg" onClick={onNewListing}>
          <Package className="size-5" aria-hidden="true" />
          New Listing
        </Button>
        <Button variant="secondary" size="lg" onClick={refresh}>
          <RefreshCw className="size-5" aria-hidden="true" />
          Refresh Data
        </Button>
      </div>
    </div>
  );
}

function CellIcon({ icon: Icon }: { icon: LucideIcon }) {
  return <Icon className="size-5 text-pw-yellow" aria-hidden="true" />;
}

const STATUS_ICONS: Record<string, { icon: LucideIcon; className: string }> = {
  ACTIVE: { icon: CircleCheckBig, className: "text-success" },
  DRAFT: { icon: Clock, className: "text-text-muted" },
  SOLD: { icon: DollarSign, className: "text-pw-yellow" },
  ENDED: { icon: CircleX, className: "text-error" },
  RELISTED: { icon: RefreshCw, className: "text-info" },
};

function StatusList({ counts }: { counts: StatusCount[] }) {
  return (
    <div className="flex flex-col gap-2">
      {counts.map(({ status, count }) => {
        const look = Object.hasOwn(STATUS_ICONS, status) ? STATUS_ICONS[status] : undefined;
        const Icon = look?.icon;
        return (
          <div key={status} className="flex items-center justify-between" data-testid="status-count">
            <div className="flex items-center gap-2">
              {Icon && <Icon className={cn("size-4", look.className)} aria-hidden="true" />}
              <span className="text-sm text-text-secondary">{statusName(status)}</span>
            </div>
            <span className="font-medium text-text-primary">{formatCount(count)}</span>
          </div>
        );
      })}
    </div>
  );
}

function Performance({ figures }: { figures: OverviewFigures }) {
  return (
    <div className="flex flex-col gap-4">
      <Figure label="Avg. Price">
        <span className="text-pw-yellow">{formatPrice(figures.averagePrice)}</span>
      </Figure>
      <Figure label="Avg. Days to Sell">
        <span className="text-text-primary">{formatDecimal(figures.averageDaysToSell, 1)}</span>
      </Figure>
    </div>
  );
}

function Figure({ label, children }: { label: string; children: ReactNode }) {
  return (
    <SpotlightCard className="rounded-lg">
      <div className="rounded-lg bg-bg-tertiary p-4">
        <p className="text-sm text-text-secondary">{label}</p>
        <p className="text-2xl font-bold">{children}</p>
      </div>
    </SpotlightCard>
  );
}
