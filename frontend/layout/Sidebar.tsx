import {
  createContext,
  useContext,
  useMemo,
  useState,
  type ComponentProps,
  type Dispatch,
  type ReactNode,
  type SetStateAction,
} from "react";
import { NavLink } from "react-router";
import { AnimatePresence, motion, type TargetAndTransition } from "motion/react";
import { Menu, X } from "lucide-react";
import { cn } from "../ui/cn";
import { DEFAULT_TWEEN } from "../ui/motionRules";
import type { NavEntry } from "./navLinks";

export type SidebarState = {
  open: boolean;
  setOpen: Dispatch<SetStateAction<boolean>>;
  animate: boolean;
};

const SidebarContext = createContext<SidebarState | undefined>(undefined);

export function useSidebar(): SidebarState {
  const state = useContext(SidebarContext);
  if (!state) throw new Error("useSidebar must be used within a SidebarProvider");
  return state;
}

/** The sidebar state when inside a sidebar, else undefined (the logo also stands on its own). */
export function useOptionalSidebar(): SidebarState | undefined {
  return useContext(SidebarContext);
}

export type SidebarProviderProps = {
  children?: ReactNode;
  open?: boolean;
  setOpen?: Dispatch<SetStateAction<boolean>>;
  animate?: boolean;
};

/** Takes `open` and `setOpen` from its owner when given; otherwise keeps its own flag, false at first. */
export function SidebarProvider({ children, open: openProp, setOpen: setOpenProp, animate = true }: SidebarProviderProps) {
  const [openState, setOpenState] = useState(false);
  const open = openProp ?? openState;
  const setOpen = setOpenProp ?? setOpenState;
  const value = useMemo(() => ({ open, setOpen, animate }), [open, setOpen, animate]);
  return <SidebarContext.Provider value={value}>{children}</SidebarContext.Provider>;
}

export function Sidebar(props: SidebarProviderProps) {
  return <SidebarProvider {...props} />;
}

/** Both forms; the viewport's width decides which one shows. */
export function SidebarBody({ className, children }: { className?: string; children?: ReactNode }) {
  return (
    <>
      <DesktopSidebar className={className}>{children}</DesktopSidebar>
      <MobileSidebar className={className}>{children}</MobileSidebar>
    </>
  );
}

export const DESKTOP_OPEN_WIDTH = 300;
export const DESKTOP_CLOSED_WIDTH = 70;

export function DesktopSidebar({ className, children }: { className?: string; children?: ReactNode }) {
  const { open, setOpen, animate } = useSidebar();
  const width = open || !animate ? DESKTOP_OPEN_WIDTH : DESKTOP_CLOSED_WIDTH;
  return (
    <motion.div
      data-testid="desktop-sidebar"
      className={cn(
        "hidden h-full shrink-0 flex-col border-r border-border bg-bg-secondary p-4 md:flex",
        className,
      )}
      // Laid out wide first, so the rail visibly narrows at start.
      initial={{ width: DESKTOP_OPEN_WIDTH }}
      animate={{ width }}
      transition={DEFAULT_TWEEN}
      onMouseEnter={() => setOpen(true)}
      onMouseLeave={() => setOpen(false)}
    >
      {children}
    </motion.div>
  );
}

const DRAWER_TWEEN = { duration: 0.3, ease: "easeInOut" } as const;

export function MobileSidebar({ className, children }: ComponentProps<"div">) {
  const { open, setOpen } = useSidebar();
  return (
    <div
      data-testid="mobile-header"
      className="flex h-10 w-full flex-row items-center justify-between bg-bg-secondary p-4 md:hidden"
    >
      <div className="z-20 flex w-full justify-end">
        <button
          type="button"
          aria-label="Open navigation"
          aria-expanded={open}
          className="cursor-pointer text-text-primary"
          onClick={() => setOpen(!open)}
        >
          <Menu className="size-6" aria-hidden="true" />
        </button>
      </div>
      <AnimatePresence>
        {open && (
          <motion.div
            data-testid="mobile-drawer"
            className={cn("fixed inset-0 z-[100] flex h-full w-full flex-col justify-between bg-bg-secondary p-10", className)}
            initial={{ x: "-100%", opacity: 0 }}
            animate={{ x: 0, opacity: 1 }}
            exit={{ x: "-100%", opacity: 0 }}
            transition={DRAWER_TWEEN}
          >
            <button
              type="button"
              aria-label="Close navigation"
              className="absolute right-10 top-10 z-50 cursor-pointer text-text-primary"
              onClick={() => setOpen(!open)}
            >
              <X className="size-6" aria-hidden="true" />
            </button>
            {children}
          </motion.div>
        )}
      </AnimatePresence>
    </div>
  );
}

/**
 * How a label of the sidebar shows and hides with `open`: on opening it takes its
 * place at once and fades in; on closing it fades out, then leaves the layout.
 */
export function sidebarLabelMotion(open: boolean, animate: boolean): TargetAndTransition {
  const shown = open || !animate;
  return { display: shown ? "inline-block" : "none", opacity: shown ? 1 : 0 };
}

/** A text that shows and hides with the sidebar, as the link labels do. */
export function SidebarLabel({ className, children }: { className?: string; children?: ReactNode }) {
  const { open, animate } = useSidebar();
  return (
    <motion.span
      className={className}
      initial={{ display: "inline-block", opacity: 1 }}
      animate={sidebarLabelMotion(open, animate)}
      transition={DEFAULT_TWEEN}
    >
      {children}
    </motion.span>
  );
}

/** A count as a badge shows it: at most two digits and a plus. */
export function badgeText(count: number): string {
  return count > 99 ? "99+" : String(count);
}

export function SidebarLink({ link, className, count }: { link: NavEntry; className?: string; count?: number }) {
  const Icon = link.icon;
  const counted = count !== undefined && count > 0;
  return (
    <NavLink
      to={link.href}
      // A screen's own sub-paths (a listing's details) keep its link lit; the
      // Dashboard's "/" would otherwise match every path.
      end={link.href === "/"}
      // The label hides in the narrow rail; the link keeps its name for assistive tools.
      aria-label={counted ? `${link.label}, ${count} open ${count === 1 ? "task" : "tasks"}` : link.label}
      className={({ isActive }) =>
        cn(
          "flex items-center justify-start gap-2 rounded-lg px-3 py-2 transition-all duration-150",
          isActive
            ? "bg-pw-yellow text-pw-black"
            : "text-text-secondary hover:bg-bg-tertiary hover:text-text-primary",
          className,
        )
      }
    >
      {({ isActive }) => (
        <>
          {/* The count sits on the icon, so the narrow rail shows it too. */}
          <span className="relative shrink-0">
            <Icon className="size-5 shrink-0" aria-hidden="true" />
            {counted && (
              <span
                data-slot="nav-count"
                aria-hidden="true"
                className={cn(
                  "absolute -right-2.5 -top-2 flex h-4 min-w-4 items-center justify-center rounded-full px-1 text-[10px] font-bold leading-none",
                  isActive ? "bg-pw-black text-pw-yellow" : "bg-pw-yellow text-pw-black",
                )}
              >
                {badgeText(count)}
              </span>
            )}
          </span>
          <SidebarLabel className="whitespace-pre text-sm">{link.label}</SidebarLabel>
        </>
      )}
    </NavLink>
  );
}
