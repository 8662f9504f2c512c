import { describe, expect, it } from "vitest";
import { readSoldPriceAnswer, SOLD_PRICE_REFUSED, soldPriceDefault } from "./soldPrice";

describe("the prefilled sold price", () => {
  it.each([
    [189.99, "189.99"],
    [249, "249"],
    [0.1 + 0.2, "0.30000000000000004"],
    [1e21, "1e+21"],
    [Number.NaN, ""],
    [undefined, ""],
  ])("%s is offered as %j", (price, text) => {
    expect(soldPriceDefault(price)).toBe(text);
  });
});

describe("reading the sold-price answer", () => {
  const refused = { kind: "refused", message: SOLD_PRICE_REFUSED };
  it.each([
    ["189.99", { kind: "price", value: 189.99 }],
    ["249", { kind: "price", value: 249 }],
    ["200abc", { kind: "price", value: 200 }],
    ["  12.5x", { kind: "price", value: 12.5 }],
    ["\n 1e2 dollars", { kind: "price", value: 100 }],
    [".5", { kind: "price", value: 0.5 }],
    ["0", { kind: "price", value: 0 }],
    ["-0", { kind: "price", value: 0 }],
    ["$200", refused],
    ["abc", refused],
    ["   ", refused],
    ["-5", refused],
    ["Infinity", refused],
    ["1e400", refused],
    ["", { kind: "cancelled" }],
    [null, { kind: "cancelled" }],
  ])("%j gives %j", (answer, expected) => {
    expect(readSoldPriceAnswer(answer)).toEqual(expected);
  });

  it("never reads a negative zero", () => {
    const answer = readSoldPriceAnswer("-0");
    expect(answer.kind === "price" && Object.is(answer.value, -0)).toBe(false);
  });
});
