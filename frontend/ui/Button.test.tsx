import { describe, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { Plus } from "lucide-react";
import { Button } from "./Button";

describe("Button", () => {
  it("runs its click handler when active", async () => {
    const onClick = vi.fn();
    render(<Button onClick={onClick}>Save</Button>);
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(onClick).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["loading", { loading: true }, true],
    ["disabled", { disabled: true }, false],
    ["disabled and loading", { disabled: true, loading: true }, true],
  ])("when %s: inactive look, clicks ignored, spinner only while loading", async (_name, props, spinner) => {
    const onClick = vi.fn();
    render(
      <Button {...props} onClick={onClick}>
        <Plus data-testid="icon" />
        New Listing
      </Button>,
    );
    const button = screen.getByRole("button", { name: "New Listing" });
    expect(button).toBeDisabled();
    expect(button).toHaveClass("disabled:opacity-50", "disabled:cursor-not-allowed");
    await userEvent.click(button);
    expect(onClick).not.toHaveBeenCalled();

    expect(screen.getByTestId("icon")).toBeVisible();
    if (spinner) expect(button.firstElementChild).toBe(screen.getByTestId("button-spinner"));
    else expect(screen.queryByTestId("button-spinner")).toBeNull();
  });

  it("lets the screen's styling replace the variant's own", () => {
    render(
      <Button variant="ghost" className="text-error hover:bg-error/10">
        Delete
      </Button>,
    );
    const button = screen.getByRole("button", { name: "Delete" });
    expect(button).toHaveClass("text-error", "hover:bg-error/10");
    expect(button).not.toHaveClass("text-zinc-400");
    expect(button).not.toHaveClass("hover:bg-dark-tertiary");
  });

  it("draws only the common look for a variant or size outside its lists", () => {
    render(
      // @ts-expect-error: a variant the kit does not know
      <Button variant="shiny" size="xl">
        Odd
      </Button>,
    );
    const button = screen.getByRole("button", { name: "Odd" });
    expect(button).toHaveClass("inline-flex", "rounded-lg", "font-semibold");
    expect(button.className).not.toMatch(/\bbg-|\bpx-/);
  });

  it("is a plain button, never a form submit, unless asked", () => {
    render(
      <>
        <Button>Plain</Button>
        <Button type="submit">Send</Button>
      </>,
    );
    expect(screen.getByRole("button", { name: "Plain" })).toHaveAttribute("type", "button");
    expect(screen.getByRole("button", { name: "Send" })).toHaveAttribute("type", "submit");
  });
});
