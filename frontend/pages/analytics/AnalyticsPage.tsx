import { ChartColumn, ChartPie, Clock, DollarSign, Package, RefreshCw, ShoppingBag, TrendingUp } from "lucide-react";
import { Button } from "../../ui/Button";
import { formatCount, formatDecimal, formatTotal } from "../../ui/format";
import { SampleDataNotice } from "../../ui/SampleDataNotice";
import { SpotlightCard } from "../../ui/SpotlightCard";
import { headlineFigures, revenueChart } from "./figures";
import { MarketplacePerformanceTable } from "./MarketplacePerformanceTable";
import { MarketplaceRevenueList } from "./MarketplaceRevenueList";
import { MetricCard } from "./MetricCard";
import { periodDays } from "./period";
import { PeriodSelector } from "./PeriodSelector";
import { ProfitSections } from "./ProfitSections";
import { RevenueBars } from "./RevenueBars";
import { SellThroughGrid } from "./SellThroughGrid";
import { useAnalytics } from "./useAnalytics";
import { useProfit } from "./useProfit";

// Shown as fixed figures until the service reports changes between periods.
const REVENUE_CHANGE = { value: 12.5, positive: true };
const ITEMS_SOLD_CHANGE = { value: 8.2, positive: true };
const DAYS_TO_SELL_CHANGE = { value: 15.3, positive: true };

export function AnalyticsPage() {
  const analytics = useAnalytics();
  const days = periodDays(analytics.period);
  const profit = useProfit(days);
  const refresh = () => {
    analytics.refresh();
    profit.reload();
  };

  if (analytics.loading) {
    return (
      <div className="flex min-h-screen items-center justify-center" role="status" aria-label="Loading analytics">
        <RefreshCw className="size-8 animate-spin text-pw-yellow" aria-hidden="true" />
      </div>
    );
  }

  const headline = headlineFigures(analytics.metrics);
  const chart = revenueChart(analytics.revenueSeries);
  return (
    <div className="p-6">
      <header className="mb-6 flex flex-col gap-4 md:flex-row md:items-center md:justify-between">
        <div>
          <h1 className="text-3xl font-bold text-text-primary">Analytics</h1>
          <p className="mt-1 text-text-secondary">Performance insights across all marketplaces</p>
          {analytics.showingSample && <SampleDataNotice className="mt-2" />}
        </div>
        <div className="flex items-center gap-2">
          <PeriodSelector period={analytics.period} onSelect={analytics.selectPeriod} />
          <Button variant="secondary" onClick={refresh} aria-label="Refresh">
            <RefreshCw className="size-5" aria-hidden="true" />
          </Button>
        </div>
      </header>

      <div className="mb-8 grid grid-cols-1 gap-4 md:grid-cols-2 lg:grid-cols-4">
        <MetricCard title="Total Revenue" value={formatTotal(headline.totalRevenue)} change={REVENUE_CHANGE} icon={DollarSign} featured />
        <MetricCard title="Items Sold" value={formatCount(headline.itemsSold)} change={ITEMS_SOLD_CHANGE} icon={ShoppingBag} color="success" />
        <MetricCard title="Active Listings" value={formatCount(headline.activeListings)} icon={Package} color="info" />
        <MetricCard
          title="Avg. Days to Sell"
          value={formatDecimal(headline.averageDaysToSell, 1)}
          change={DAYS_TO_SELL_CHANGE}
          icon={Clock}
          color="text-secondary"
        />
      </div>

      <div className="mb-8 grid grid-cols-1 gap-6 lg:grid-cols-3">
        <SpotlightCard className="rounded-xl lg:col-span-2">
          <section className="rounded-xl border border-border bg-bg-card p-6" aria-labelledby="revenue-trend">
            <div className="mb-6 flex items-center justify-between">
              <div>
                <h2 id="revenue-trend" className="flex items-center gap-2 font-semibold text-text-primary">
                  <TrendingUp className="size-5 text-pw-yellow" aria-hidden="true" />
                  Revenue Trend
                </h2>
                <p className="mt-1 text-sm text-text-muted">Daily revenue over the selected period</p>
              </div>
              <div className="text-right">
                <p className="text-sm text-text-muted">Total</p>
                <p className="text-lg font-bold text-pw-yellow" data-testid="revenue-total">
                  {formatTotal(chart.total)}
                </p>
              </div>
            </div>
            <RevenueBars data={chart.bars} />
            <div className="mt-2 flex justify-between text-xs text-text-muted">
              <span data-testid="revenue-first-date">{chart.firstDate}</span>
              <span data-testid="revenue-last-date">{chart.lastDate}</span>
            </div>
          </section>
        </SpotlightCard>

        <section className="rounded-xl border border-border bg-bg-card p-6" aria-labelledby="sell-through-rate">
          <h2 id="sell-through-rate" className="mb-6 flex items-center gap-2 font-semibold text-text-primary">
            <ChartPie className="size-5 text-pw-yellow" aria-hidden="true" />
            Sell-Through Rate
          </h2>
          <SellThroughGrid data={analytics.sellThroughRates} />
        </section>
      </div>

      <SpotlightCard className="mb-8 rounded-xl">
        <section className="rounded-xl border border-border bg-bg-card p-6" aria-labelledby="revenue-by-marketplace">
          <h2 id="revenue-by-marketplace" className="mb-6 flex items-center gap-2 font-semibold text-text-primary">
            <ChartColumn className="size-5 text-pw-yellow" aria-hidden="true" />
            Revenue by Marketplace
          </h2>
          <MarketplaceRevenueList metrics={analytics.metrics} />
        </section>
      </SpotlightCard>

      <MarketplacePerformanceTable metrics={analytics.metrics} />

      <ProfitSections profit={profit} days={days} noticeShown={analytics.showingSample} />
    </div>
  );
}
