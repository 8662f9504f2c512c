import { describe, expect, it } from "vitest";
import { asSentence, formatCount, formatDecimal, formatPrice, formatTotal, nounFor } from "./format";

describe("formatTotal", () => {
  it.each([
    [8450, "$8,450.00"],
    [12450, "$12,450.00"],
    [1234.5678, "$1,234.568"],
    [0.125, "$0.125"],
    [0, "$0.00"],
    [999.9995, "$1,000.00"],
    // Half away from zero on the decimal that was written, not its binary neighbour.
    [1.0005, "$1.001"],
    [-1.0005, "-$1.001"],
    [1234567.891, "$1,234,567.891"],
    [-0, "$0.00"],
    [-0.0001, "$0.00"],
    [Number.NaN, "$0.00"],
  ])("%s gives %s", (value, text) => {
    expect(formatTotal(value)).toBe(text);
  });
});

describe("formatPrice", () => {
  it.each([
    [249, "$249.00"],
    [847.5, "$847.50"],
    [12450, "$12450.00"],
    [189.99, "$189.99"],
    // The held value decides: 1.005 is 1.00499..., 0.125 is exact.
    [1.005, "$1.00"],
    [15 * 79.81 * 0.7, "$838.00"],
    [0.125, "$0.13"],
    [-0.001, "$0.00"],
    [0.004, "$0.00"],
    [-3.5, "-$3.50"],
  ])("%s gives %s", (value, text) => {
    expect(formatPrice(value)).toBe(text);
  });
});

describe("formatCount", () => {
  it.each([
    [156, "156"],
    [12450, "12450"],
    [0, "0"],
    [2.5, "3"],
    [-2.5, "-3"],
  ])("%s gives %s", (value, text) => {
    expect(formatCount(value)).toBe(text);
  });
});

describe("formatDecimal", () => {
  it.each([
    [15.25, 1, "15.3"],
    [74, 1, "74.0"],
    [0.05, 1, "0.1"],
    [73.5, 0, "74"],
    [1234.56, 1, "1234.6"],
  ])("%s with %s decimals gives %s", (value, digits, text) => {
    expect(formatDecimal(value, digits)).toBe(text);
  });
});

describe("nounFor", () => {
  it.each([
    [1, "day", undefined, "day"],
    [0, "day", undefined, "days"],
    [2, "listing", undefined, "listings"],
    [1.5, "day", undefined, "days"],
    [1, "entry", "entries", "entry"],
    [3, "entry", "entries", "entries"],
  ])("%s %s", (count, singular, plural, text) => {
    expect(nounFor(count, singular, plural)).toBe(text);
  });
});

describe("asSentence", () => {
  it.each([
    ["Settings store is read-only", "Settings store is read-only."],
    ["Nothing was saved; try again.", "Nothing was saved; try again."],
    ["Is the service running?", "Is the service running?"],
    ["Try again later!", "Try again later!"],
    ["Read-only  ", "Read-only."],
    ["", ""],
  ])("%j", (text, sentence) => {
    expect(asSentence(text)).toBe(sentence);
  });
});
