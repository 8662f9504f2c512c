import { expect, it } from "vitest";
import { freshSampleListings, SAMPLE_LISTINGS } from "./sampleListings";

it("stamps fresh copies with the moment of the fallback", () => {
  const first = freshSampleListings(new Date("2026-02-09T14:03:11.512Z"));
  const later = freshSampleListings(new Date("2026-03-01T00:00:00Z"));
  expect(first.map((sample) => [sample.createdAt, sample.updatedAt])).toEqual(
    Array(4).fill(["2026-02-09T14:03:11.512Z", "2026-02-09T14:03:11.512Z"]),
  );
  expect(later[0].createdAt).toBe("2026-03-01T00:00:00.000Z");
  // Copies: changing one never reaches the constant or another fallback.
  first[0].title = "changed";
  expect(SAMPLE_LISTINGS[0].title).not.toBe("changed");
  expect(later[0].title).not.toBe("changed");
});
