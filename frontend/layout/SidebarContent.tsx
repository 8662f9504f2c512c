import { LogOut } from "lucide-react";
import { useActivityFeed } from "../sync/activityFeed";
import { Logo } from "./Logo";
import { NAV_LINKS } from "./navLinks";
import { SidebarLabel, SidebarLink } from "./Sidebar";

export function SidebarContent() {
  const { openTasks } = useActivityFeed();
  return (
    <>
      <div className="flex flex-1 flex-col overflow-y-auto overflow-x-hidden">
        <Logo />
        <nav aria-label="Main" className="mt-8 flex flex-col gap-2">
          {NAV_LINKS.map((link) => (
            <SidebarLink key={link.href} link={link} count={link.countsOpenTasks ? openTasks : undefined} />
          ))}
        </nav>
      </div>
      <div className="border-t border-border pt-4">
        <div className="flex items-center gap-3 px-3 py-2">
          <div className="flex size-8 shrink-0 items-center justify-center rounded-full bg-pw-yellow text-sm font-bold text-pw-black">
            F
          </div>
          <SidebarLabel>
            <span className="flex flex-col">
              <span className="text-sm font-medium text-text-primary">Fernhollow</span>
              <span className="text-xs text-text-muted">Admin</span>
            </span>
          </SidebarLabel>
        </div>
        {/* There is no login yet, so Logout has nothing to end. */}
        <button
          type="button"
          aria-label="Logout"
          className="mt-2 flex w-full items-center gap-2 rounded-lg px-3 py-2 text-text-secondary transition-colors duration-150 hover:bg-bg-tertiary hover:text-text-primary"
        >
          <LogOut className="size-5 shrink-0" aria-hidden="true" />
          <SidebarLabel className="text-sm">Logout</SidebarLabel>
        </button>
      </div>
    </>
  );
}
