import { motion } from "motion/react";
import { DEFAULT_TWEEN } from "../ui/motionRules";
import { useOptionalSidebar } from "./Sidebar";

export type LogoProps = {
  /** Outside a sidebar: hide the name. Inside one, the sidebar's open flag decides. */
  collapsed?: boolean;
};

export function Logo({ collapsed }: LogoProps) {
  const sidebar = useOptionalSidebar();
  const showName = sidebar ? sidebar.open : !collapsed;
  return (
    <div className="flex items-center gap-2 py-2">
      <img src="/logo-p.jpg" alt="Parcelwise" className="size-8 shrink-0 rounded-lg object-cover" />
      <motion.span
        data-testid="logo-name"
        className="overflow-hidden whitespace-pre text-xl font-bold text-text-primary"
        initial={{ opacity: 1, width: "auto" }}
        animate={{ opacity: showName ? 1 : 0, width: showName ? "auto" : 0 }}
        transition={DEFAULT_TWEEN}
      >
        <span className="text-pw-yellow">P</span>arcel<span className="text-pw-yellow">w</span>ise
      </motion.span>
    </div>
  );
}
