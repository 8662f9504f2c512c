import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import { SpotlightCard, spotlightBackground } from "./SpotlightCard";

describe("SpotlightCard", () => {
  it("follows the pointer without re-rendering its content and fades where it was last", () => {
    const renders = vi.fn();
    function Content() {
      renders();
      return <p>inside</p>;
    }
    render(
      <SpotlightCard className="rounded-xl" data-testid="card">
        <Content />
      </SpotlightCard>,
    );
    const card = screen.getByTestId("card");
    const light = card.querySelector("[data-slot=spotlight]") as HTMLElement;
    vi.spyOn(card, "getBoundingClientRect").mockReturnValue({ left: 100, top: 50, width: 400, height: 200 } as DOMRect);
    const color = "rgba(241, 196, 15, 0.15)";

    expect(light.style.opacity).toBe("0");
    expect(light.style.backgroundImage).toBe(spotlightBackground(0, 0, color));

    fireEvent.mouseEnter(card);
    fireEvent.mouseMove(card, { clientX: 130, clientY: 90 });
    expect(light.style.opacity).toBe("1");
    expect(light.style.backgroundImage).toBe(spotlightBackground(30, 40, color));

    fireEvent.mouseLeave(card);
    expect(light.style.opacity).toBe("0");
    expect(light.style.backgroundImage).toBe(spotlightBackground(30, 40, color));
    expect(light).toHaveClass("duration-300", "pointer-events-none");
    expect(renders).toHaveBeenCalledTimes(1);
  });
});
