import { describe, expect, it, vi } from "vitest";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { Button } from "./Button";
import { Modal } from "./Modal";

describe("Modal", () => {
  it("without a title: no close control; only a backdrop click asks to close", async () => {
    const onClose = vi.fn();
    render(
      <Modal isOpen onClose={onClose}>
        <p>Body text</p>
      </Modal>,
    );
    expect(screen.queryByRole("button", { name: "Close" })).toBeNull();
    expect(screen.queryByRole("heading")).toBeNull();

    await userEvent.click(screen.getByText("Body text"));
    await userEvent.click(screen.getByRole("dialog"));
    await userEvent.keyboard("{Escape}");
    expect(onClose).not.toHaveBeenCalled();

    await userEvent.click(screen.getByTestId("modal-backdrop"));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(onClose).toHaveBeenCalledWith();
  });

  it("with a title: the close control asks to close, and the Modal stays until the owner closes it", async () => {
    const onClose = vi.fn();
    const { rerender } = render(
      <Modal isOpen onClose={onClose} title="Create New Listing" className="max-w-2xl">
        <p>Form</p>
      </Modal>,
    );
    expect(screen.getByRole("heading", { name: "Create New Listing" })).toBeInTheDocument();
    expect(screen.getByRole("dialog")).toHaveClass("max-w-2xl");
    expect(screen.getByRole("dialog")).not.toHaveClass("max-w-lg");

    await userEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("dialog")).toBeInTheDocument();

    rerender(
      <Modal isOpen={false} onClose={onClose} title="Create New Listing">
        <p>Form</p>
      </Modal>,
    );
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });

  it("treats an empty title as no title", () => {
    render(
      <Modal isOpen onClose={() => {}} title="">
        <p>Body</p>
      </Modal>,
    );
    expect(screen.queryByRole("button", { name: "Close" })).toBeNull();
  });

  it("draws nothing while closed", () => {
    render(
      <Modal isOpen={false} onClose={() => {}} title="Hidden">
        <p>Body</p>
      </Modal>,
    );
    expect(screen.queryByText("Body")).toBeNull();
  });
});

describe("Ctrl+Enter in a dialog", () => {
  function FormDialog({ onSubmit, busy = false }: { onSubmit: () => void; busy?: boolean }) {
    return (
      <Modal isOpen onClose={() => {}} title="Change Price">
        <form
          onSubmit={(event) => {
            event.preventDefault();
            onSubmit();
          }}
        >
          <input aria-label="New Price" />
          <textarea aria-label="Reason" />
          <Button variant="secondary">Cancel</Button>
          <Button type="submit" loading={busy}>
            Change Price
          </Button>
        </form>
      </Modal>
    );
  }

  it.each([
    ["from a field", "New Price", "{Control>}{Enter}{/Control}", 1],
    ["from a text area, without adding a line", "Reason", "{Control>}{Enter}{/Control}", 1],
    ["with Cmd", "Reason", "{Meta>}{Enter}{/Meta}", 1],
    ["not with Ctrl+Shift", "New Price", "{Control>}{Shift>}{Enter}{/Shift}{/Control}", 0],
  ])("submits the form as its primary button does: %s", async (_, label, keys, submits) => {
    const onSubmit = vi.fn();
    render(<FormDialog onSubmit={onSubmit} />);
    await userEvent.click(screen.getByLabelText(label));
    await userEvent.keyboard(keys);
    expect(onSubmit).toHaveBeenCalledTimes(submits);
    expect(screen.getByLabelText("Reason")).toHaveValue("");
  });

  it("leaves a busy primary button alone", async () => {
    const onSubmit = vi.fn();
    render(<FormDialog onSubmit={onSubmit} busy />);
    await userEvent.click(screen.getByLabelText("New Price"));
    await userEvent.keyboard("{Control>}{Enter}{/Control}");
    expect(onSubmit).not.toHaveBeenCalled();
  });

  it.each([
    ["its one primary button", ["primary", "secondary"], [1, 0]],
    ["nothing when two buttons are primary", ["primary", "primary"], [0, 0]],
    ["nothing without a primary button", ["danger", "secondary"], [0, 0]],
  ] as const)("without a form presses %s", async (_, variants, presses) => {
    const clicks = variants.map(() => vi.fn());
    render(
      <Modal isOpen onClose={() => {}} title="Import Listings">
        {variants.map((variant, index) => (
          <Button key={index} variant={variant} onClick={clicks[index]}>
            Button {index}
          </Button>
        ))}
      </Modal>,
    );
    await userEvent.keyboard("{Control>}{Enter}{/Control}");
    expect(clicks.map((click) => click.mock.calls.length)).toEqual(presses);
  });
});
