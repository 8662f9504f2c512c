import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { TextReveal } from "./TextReveal";

describe("TextReveal", () => {
  it("splits the words into pieces that start transparent and blurred, inside a box of their own size", () => {
    render(<TextReveal words="Sales this week" className="text-5xl" />);
    const heading = screen.getByRole("heading", { name: "Sales this week" });
    const words = heading.querySelectorAll("span > span");

    expect([...words].map((word) => word.textContent)).toEqual(["Sales", "this", "week"]);
    expect(heading).toHaveClass("font-bold", "text-5xl");
    expect(words[0].parentElement).toHaveClass("text-2xl");
    // The animation library starts "transparent" at a hair above zero.
    expect(Number((words[0] as HTMLElement).style.opacity)).toBeLessThan(0.01);
    expect((words[0] as HTMLElement).style.filter).toBe("blur(10px)");
  });

  it("leaves the words sharp when filter is off", () => {
    render(<TextReveal words="Dashboard" filter={false} />);
    const word = screen.getByText("Dashboard");
    expect(Number(word.style.opacity)).toBeLessThan(0.01);
    expect(word.style.filter).toBe("");
  });
});
