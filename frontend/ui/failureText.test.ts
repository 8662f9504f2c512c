import { describe, expect, it } from "vitest";
import { ApiError } from "../api/client";
import { failureText } from "./failureText";

const UNREACHABLE = "The listing service could not be reached. Nothing was saved; try again.";

function lookalike(): Error {
  const error = new Error("Internal detail");
  error.name = "ApiError";
  return error;
}

describe("what a failure tells the user", () => {
  it.each([
    ["the service's reason", new ApiError(409, "This listing has already sold"), "This listing has already sold"],
    ["a refusal without a reason", new ApiError(500, ""), UNREACHABLE],
    ["a transport failure", new TypeError("Failed to fetch"), UNREACHABLE],
    ["an error that only calls itself ApiError", lookalike(), UNREACHABLE],
    ["something thrown that is no error", "down", UNREACHABLE],
  ])("%s", (_name, error, text) => {
    expect(failureText(error)).toBe(text);
  });
});
