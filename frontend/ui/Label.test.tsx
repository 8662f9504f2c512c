import { describe, expect, it } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { Label } from "./Label";

describe("Label", () => {
  it("focuses its field when clicked", async () => {
    render(
      <>
        <Label htmlFor="title">Title</Label>
        <input id="title" />
      </>,
    );
    await userEvent.click(screen.getByText("Title"));
    expect(screen.getByRole("textbox")).toHaveFocus();
  });

  it("keeps a double click from selecting its text, but leaves presses on a control inside alone", () => {
    render(
      <Label>
        Caption
        <input aria-label="inner" />
      </Label>,
    );
    // fireEvent returns false when the default action was prevented.
    expect(fireEvent.mouseDown(screen.getByText("Caption"), { detail: 2 })).toBe(false);
    expect(fireEvent.mouseDown(screen.getByText("Caption"), { detail: 1 })).toBe(true);
    expect(fireEvent.mouseDown(screen.getByLabelText("inner"), { detail: 2 })).toBe(true);
  });
});
