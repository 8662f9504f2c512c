import { Activity, Boxes, ChartColumn, FileText, LayoutDashboard, Settings, ShoppingBag, type LucideIcon } from "lucide-react";

export type NavEntry = {
  label: string;
  href: string;
  icon: LucideIcon;
  /** The entry shows how many tasks wait for the seller. */
  countsOpenTasks?: true;
};

/** The sidebar's entries, in display order. */
export const NAV_LINKS: readonly NavEntry[] = [
  { label: "Dashboard", href: "/", icon: LayoutDashboard },
  { label: "Listings", href: "/listings", icon: ShoppingBag },
  { label: "Pallets", href: "/pallets", icon: Boxes },
  { label: "Templates", href: "/templates", icon: FileText },
  { label: "Analytics", href: "/analytics", icon: ChartColumn },
  { label: "Activity", href: "/activity", icon: Activity, countsOpenTasks: true },
  { label: "Settings", href: "/settings", icon: Settings },
];
