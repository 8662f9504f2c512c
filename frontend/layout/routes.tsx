import { Navigate, Route, Routes } from "react-router";
import { AnalyticsPage } from "../pages/analytics/AnalyticsPage";
import { DashboardPage } from "../pages/dashboard/DashboardPage";
import { ListingDetailsPage } from "../pages/listing-details/ListingDetailsPage";
import { ListingsPage } from "../pages/listings/ListingsPage";
import { SettingsPage } from "../pages/settings/SettingsPage";
import { TemplatesPage } from "../pages/templates/TemplatesPage";

export function AppRoutes() {
  return (
    <Routes>
      <Route path="/" element={<DashboardPage />} />
      <Route path="/listings" element={<ListingsPage />} />
      <Route path="/listings/:id" element={<ListingDetailsPage />} />
      <Route path="/templates" element={<TemplatesPage />} />
      <Route path="/analytics" element={<AnalyticsPage />} />
      <Route path="/settings" element={<SettingsPage />} />
      {/* Replace, so Back never returns to a path that has no screen. */}
      <Route path="*" element={<Navigate to="/" replace />} />
    </Routes>
  );
}
