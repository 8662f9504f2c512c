import { afterEach, beforeAll, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import { act, cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { BrowserRouter } from "react-router";
import { App } from "./App";
import { preloadScreen } from "./routes";

// The real screens, each handed answers it does not expect. The service is
// faked at fetch, as the screens' own tests do.

const HUGE = "x".repeat(300_000);

// Every member a screen reads, each of the wrong type.
const WRONG_TYPES: Record<string, unknown> = {
  id: 7,
  listingId: 8,
  pwid: ["PW"],
  marketplace: 42,
  title: { text: "a title" },
  description: 9,
  price: "twelve",
  originalPrice: [],
  soldPrice: {},
  condition: true,
  status: 5,
  format: [],
  views: "many",
  photos: "photo.jpg",
  createdAt: 12,
  updatedAt: {},
  publishedAt: [],
  soldAt: false,
  name: 3,
  titleTemplate: 4,
  descriptionTemplate: [],
  isActive: "yes",
  defaultPrice: "free",
  totalListings: "many",
  totalActive: {},
  totalSold: [],
  totalRevenue: "lots",
  averagePrice: null,
  byStatus: [1, 2],
  byMarketplace: "EBAY",
  byCondition: 5,
  recentListings: { first: 1 },
  recentSales: 7,
  activeListings: "none",
  sellThroughRate: "high",
  revenue: "plenty",
  date: 20261215,
  sold: "some",
  listed: [],
  count: "three",
  notifications: [],
  automation: 1,
};

const withEveryMember = (value: unknown) => Object.fromEntries(Object.keys(WRONG_TYPES).map((key) => [key, value]));

// A case answers every request: `one` where a record is expected, `many` where a list is.
const CASES: Array<[string, { one: unknown; many: unknown }]> = [
  ["wrong types", { one: WRONG_TYPES, many: [WRONG_TYPES, WRONG_TYPES] }],
  ["required members missing", { one: {}, many: [{}, {}] }],
  ["a huge string in every member", { one: withEveryMember(HUGE), many: [withEveryMember(HUGE)] }],
  ["a huge string for the whole answer", { one: HUGE, many: HUGE }],
  ["nulls", { one: withEveryMember(null), many: [null, withEveryMember(null)] }],
  ["a list for a record and a record for a list", { one: [WRONG_TYPES], many: WRONG_TYPES }],
];

function answerAll({ one, many }: { one: unknown; many: unknown }): Mock {
  const fetch = vi.fn(async (url: string | URL | Request) => {
    const path = new URL(String(url), "http://service.test").pathname.replace(/^\/(api|pwise)/, "");
    const single = path === "/stats" || path === "/settings" || /^\/(listings|templates)\/[^/]+$/.test(path);
    return new Response(JSON.stringify(single ? one : many), { status: 200, headers: { "Content-Type": "application/json" } });
  });
  vi.stubGlobal("fetch", fetch);
  return fetch;
}

async function start(path: string) {
  window.history.replaceState(null, "", path);
  await act(async () => {
    render(
      <BrowserRouter>
        <App />
      </BrowserRouter>,
    );
  });
}

// Each route with the heading its screen opens with; a listing's details have
// no fixed heading (the listing's title, or why there is none).
const SCREENS: Array<[string, string | RegExp]> = [
  ["/", "Dashboard"],
  ["/listings", "Listings"],
  ["/pallets", "Pallets"],
  ["/templates", "Templates"],
  ["/analytics", "Analytics"],
  ["/activity", "Activity"],
  ["/settings", "Settings"],
  ["/listings/7", /^(The listing could not be loaded|x+)$/],
  ["/pallets/PAL-7", /^(The pallet could not be loaded|Pallet not found|x+)$/],
];

const sidebar = () => screen.getByTestId("desktop-sidebar");

// Each screen is drawn once first, as in the running app it is by the time a
// user comes back to it: under jsdom a navigation to a screen never drawn
// before waits for its code without end.
beforeAll(async () => {
  vi.stubGlobal("fetch", vi.fn(async () => Promise.reject(new TypeError("Failed to fetch"))));
  const quiet = vi.spyOn(console, "error").mockImplementation(() => {});
  for (const [path] of SCREENS) {
    await preloadScreen(path);
    await start(path);
    cleanup();
  }
  quiet.mockRestore();
  vi.unstubAllGlobals();
}, 60_000);

let errors: Mock;
beforeEach(() => {
  errors = vi.spyOn(console, "error").mockImplementation(() => {}) as unknown as Mock;
  vi.spyOn(console, "info").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  window.history.replaceState(null, "", "/");
});

describe("a screen handed a malformed answer", () => {
  describe.each(SCREENS)("%s", (path, heading) => {
    it.each(CASES)(
      "%s: shows the screen or the error panel inside the layout, never a blank page",
      async (_case, answers) => {
        const fetch = answerAll(answers);
        await start(path);
        const main = document.querySelector("main")!;
        // Settled: nothing is loading any more, in either outcome.
        await waitFor(() => expect(within(main).queryAllByRole("status", { name: /^Loading/ })).toHaveLength(0), {
          timeout: 15_000,
        });
        expect(within(sidebar()).getAllByRole("link")).toHaveLength(7);

        const panel = within(main).queryByRole("alert");
        if (!panel) {
          expect(within(main).getByRole("heading", { level: 1, name: heading })).toBeInTheDocument();
          return;
        }
        expect(panel).toHaveTextContent("This screen could not be shown.");
        // The detail goes to the developer log, with where in the screen it failed.
        const logged = errors.mock.calls.find((call) => call[0] === "Screen failed to draw:");
        expect(logged?.[1]).toBeInstanceOf(Error);
        expect(logged?.[2]).toMatch(/Page/);

        // Reload creates the screen anew: it asks the service again.
        const asked = fetch.mock.calls.length;
        await userEvent.click(within(panel).getByRole("button", { name: "Reload" }));
        await waitFor(() => expect(fetch.mock.calls.length).toBeGreaterThan(asked));
        await waitFor(() => expect(within(main).queryAllByRole("status", { name: /^Loading/ })).toHaveLength(0));

        // The sidebar still leads to other screens.
        const other = path === "/settings" ? "Listings" : "Settings";
        await userEvent.click(within(sidebar()).getByRole("link", { name: other }));
        expect(await within(main).findByRole("heading", { level: 1, name: other }, { timeout: 10_000 })).toBeInTheDocument();
        expect(within(main).queryByRole("alert")).toBeNull();
      },
      40_000,
    );
  });
});
