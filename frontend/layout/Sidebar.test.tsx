import { describe, expect, it, vi } from "vitest";
import { act, render, screen, waitFor } from "@testing-library/react";
import { Logo } from "./Logo";
import { SidebarProvider, sidebarLabelMotion, useSidebar } from "./Sidebar";

function Probe() {
  const { open, setOpen, animate } = useSidebar();
  return (
    <button type="button" onClick={() => setOpen(!open)}>
      {`open=${open} animate=${animate}`}
    </button>
  );
}

describe("SidebarProvider", () => {
  it("keeps its own flag, false at first, when its owner gives none", () => {
    render(
      <SidebarProvider>
        <Probe />
      </SidebarProvider>,
    );
    const probe = screen.getByRole("button");
    expect(probe).toHaveTextContent("open=false animate=true");
    act(() => probe.click());
    expect(probe).toHaveTextContent("open=true animate=true");
  });

  it("uses the owner's flag and setter when given", () => {
    const setOpen = vi.fn();
    render(
      <SidebarProvider open setOpen={setOpen} animate={false}>
        <Probe />
      </SidebarProvider>,
    );
    const probe = screen.getByRole("button");
    expect(probe).toHaveTextContent("open=true animate=false");
    act(() => probe.click());
    expect(setOpen).toHaveBeenCalledWith(false);
  });

  it("fails to read the sidebar outside a provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<Probe />)).toThrow("useSidebar must be used within a SidebarProvider");
  });
});

describe("sidebar labels", () => {
  it.each([
    [true, true, "inline-block", 1],
    [false, true, "none", 0],
    [false, false, "inline-block", 1],
    [true, false, "inline-block", 1],
  ])("open %s, animate %s", (open, animate, display, opacity) => {
    expect(sidebarLabelMotion(open, animate)).toEqual({ display, opacity });
  });
});

describe("Logo", () => {
  it("stands on its own outside a sidebar, hiding the name only when collapsed", async () => {
    const { rerender } = render(<Logo />);
    expect(screen.getByRole("img", { name: "Parcelwise" })).toHaveAttribute("src", "/logo-p.jpg");
    const name = screen.getByTestId("logo-name");
    expect(name).toHaveTextContent("Parcelwise");
    expect(name.style.opacity).toBe("1");
    rerender(<Logo collapsed />);
    await waitFor(() => expect(name.style.opacity).toBe("0"));
    expect(name.style.width).toBe("0px");
  });
});
