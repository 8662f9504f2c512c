import { RefreshCw } from "lucide-react";
import { Suspense, use, useEffect, type ComponentType } from "react";
import { Navigate, Route, Routes, matchPath, useLocation } from "react-router";
import { DashboardPage } from "../pages/dashboard/DashboardPage";
import { ScreenErrorBoundary, ScreenLoadError } from "../ui/ScreenErrorBoundary";

// Each screen but the Dashboard is a chunk of its own, fetched the first time
// its route is shown (or its link is pointed at), so that start-up parses only
// the frame and the first screen. The Dashboard, the screen every start shows,
// stays in the entry: as a chunk of its own it reached the screen later (bench/shell).
type ScreenModule = () => Promise<{ default: ComponentType }>;

const SCREENS: Array<{ path: string; load: ScreenModule }> = [
  { path: "/", load: () => Promise.resolve({ default: DashboardPage }) },
  { path: "/listings", load: () => import("../pages/listings/ListingsPage").then((m) => ({ default: m.ListingsPage })) },
  {
    path: "/listings/:id",
    load: () => import("../pages/listing-details/ListingDetailsPage").then((m) => ({ default: m.ListingDetailsPage })),
  },
  { path: "/pallets", load: () => import("../pages/pallets/PalletsPage").then((m) => ({ default: m.PalletsPage })) },
  {
    path: "/pallets/:code",
    load: () => import("../pages/pallets/PalletDetailsPage").then((m) => ({ default: m.PalletDetailsPage })),
  },
  { path: "/templates", load: () => import("../pages/templates/TemplatesPage").then((m) => ({ default: m.TemplatesPage })) },
  { path: "/analytics", load: () => import("../pages/analytics/AnalyticsPage").then((m) => ({ default: m.AnalyticsPage })) },
  { path: "/activity", load: () => import("../pages/activity/ActivityPage").then((m) => ({ default: m.ActivityPage })) },
  { path: "/settings", load: () => import("../pages/settings/SettingsPage").then((m) => ({ default: m.SettingsPage })) },
];

// One promise per screen: preloading and rendering share it, so a chunk is
// fetched once, and a failed fetch is tried again on the next attempt.
const loading = new Map<string, ReturnType<ScreenModule>>();
function loadScreen(path: string) {
  let pending = loading.get(path);
  if (!pending) {
    const screen = SCREENS.find((entry) => entry.path === path)!;
    pending = screen.load().catch((cause: unknown) => {
      loading.delete(path);
      throw new ScreenLoadError(cause);
    });
    loading.set(path, pending);
  }
  return pending;
}

// Not React.lazy: that always suspends on its first render, even for a chunk
// that is already here, and React then holds the screen back behind its 300 ms
// reveal throttle. `use` of the settled promise renders the screen at once.
const LAZY_SCREENS = SCREENS.map(({ path }) => ({
  path,
  Screen:
    path === "/"
      ? DashboardPage
      : function LazyScreen() {
          const { default: Screen } = use(loadScreen(path));
          return <Screen />;
        },
}));

/**
 * Starts fetching the screen for `pathname`, if it has one; settles once it
 * has arrived or failed. Start-up waits for it, so the first screen is drawn
 * in the first render.
 */
export function preloadScreen(pathname: string): Promise<void> {
  const screen = SCREENS.find((entry) => matchPath(entry.path, pathname));
  return screen ? loadScreen(screen.path).then(() => undefined, () => undefined) : Promise.resolve();
}

/** Stands where a screen is until its chunk has arrived: the screens' own loading look. */
function ScreenLoading() {
  return (
    <div className="flex min-h-screen items-center justify-center" role="status" aria-label="Loading">
      <RefreshCw className="size-8 animate-spin text-pw-yellow" aria-hidden="true" />
    </div>
  );
}

/** Fetches a screen's chunk as soon as a link to it is pointed at or focused. */
function usePreloadOnIntent() {
  useEffect(() => {
    const onIntent = (event: Event) => {
      const link = event.target instanceof Element ? event.target.closest("a[href]") : null;
      if (!link) return;
      const url = new URL((link as HTMLAnchorElement).href, window.location.href);
      if (url.origin === window.location.origin) preloadScreen(url.pathname);
    };
    document.addEventListener("pointerover", onIntent);
    document.addEventListener("focusin", onIntent);
    return () => {
      document.removeEventListener("pointerover", onIntent);
      document.removeEventListener("focusin", onIntent);
    };
  }, []);
}

export function AppRoutes() {
  usePreloadOnIntent();
  const { pathname } = useLocation();
  return (
    <ScreenErrorBoundary resetKey={pathname}>
      <Suspense fallback={<ScreenLoading />}>
        <Routes>
          {LAZY_SCREENS.map(({ path, Screen }) => (
            <Route key={path} path={path} element={<Screen />} />
          ))}
          {/* Replace, so Back never returns to a path that has no screen. */}
          <Route path="*" element={<Navigate to="/" replace />} />
        </Routes>
      </Suspense>
    </ScreenErrorBoundary>
  );
}
