import { useState } from "react";
import { KeyboardShortcuts } from "../shortcuts/KeyboardShortcuts";
import { DoubleSaleBanner } from "../sync/DoubleSaleBanner";
import { Sidebar, SidebarBody } from "./Sidebar";
import { SidebarContent } from "./SidebarContent";
import { AppRoutes } from "./routes";

export function AppLayout() {
  const [open, setOpen] = useState(false);
  return (
    <div className="flex h-screen w-full flex-col overflow-hidden bg-bg-primary md:flex-row">
      <Sidebar open={open} setOpen={setOpen} animate>
        <SidebarBody className="justify-between gap-10">
          <SidebarContent />
        </SidebarBody>
      </Sidebar>
      {/* The banner stands above the screen and stays while the screen scrolls under it. */}
      <div className="flex min-h-0 min-w-0 flex-1 flex-col">
        <DoubleSaleBanner />
        <main className="min-h-0 min-w-0 flex-1 overflow-y-auto bg-bg-primary">
          <AppRoutes />
        </main>
      </div>
      <KeyboardShortcuts />
    </div>
  );
}
