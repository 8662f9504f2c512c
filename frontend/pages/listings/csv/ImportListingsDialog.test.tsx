import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ImportListingsDialog } from "./ImportListingsDialog";

const json = (body: unknown, status = 200) =>
  new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });

let sent: unknown[];
function fakeImport(answer: (body: { listings: unknown[] }) => Response) {
  sent = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (_url: string, init: RequestInit) => {
      const body = JSON.parse(init.body as string);
      sent.push(body);
      return answer(body);
    }),
  );
}

beforeEach(() => vi.spyOn(console, "error").mockImplementation(() => {}));
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

const csv = (text: string) => new File([text], "listings.csv", { type: "text/csv" });
const HEADER = "Title,SKU,Platform,Condition,Price\n";

async function openWith(text: string) {
  const user = userEvent.setup();
  const onImported = vi.fn();
  render(<ImportListingsDialog isOpen onClose={() => {}} onImported={onImported} />);
  await user.upload(screen.getByLabelText("CSV file"), csv(text));
  await screen.findByRole("table", { name: "Import preview" }, { timeout: 5000 });
  return { user, onImported };
}

describe("importing a CSV file", () => {
  it("guesses the columns, previews the rows and sends them all in one request", async () => {
    fakeImport((body) => json({ created: body.listings.length, listings: body.listings.map((l, i) => ({ ...(l as object), id: String(i) })) }, 201));
    const { user, onImported } = await openWith(`${HEADER}Lamp,P1,eBay,New,19.99\n"Chair, oak",P2,AMAZON,GOOD,45\n`);
    expect(screen.getByLabelText("Column Platform")).toHaveValue("marketplace");
    expect(screen.getByText("2 rows; no problems found")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Import 2 Listings" }));
    await waitFor(() => expect(onImported).toHaveBeenCalled());
    expect(sent).toEqual([
      {
        listings: [
          { title: "Lamp", pwid: "P1", marketplace: "EBAY", condition: "NEW", price: 19.99 },
          { title: "Chair, oak", pwid: "P2", marketplace: "AMAZON", condition: "GOOD", price: 45 },
        ],
      },
    ]);
  });

  it("sends nothing while a row has a problem, and names the row", async () => {
    fakeImport(() => json({}, 500));
    await openWith(`${HEADER}Lamp,P1,eBay,New,19.99\nChair,P2,Etsy,GOOD,45\n`);
    expect(screen.getByRole("button", { name: "Import 2 Listings" })).toBeDisabled();
    const row = document.querySelector("tr[data-row='2']") as HTMLElement;
    expect(within(row).getByText('Unknown marketplace "Etsy"')).toBeInTheDocument();
    expect(sent).toEqual([]);
  });

  it("shows the service's row errors against the rows when it stores nothing", async () => {
    fakeImport(() => json({ message: "Some rows are invalid", rows: [{ row: 1, message: "title is too long" }] }, 400));
    const { user, onImported } = await openWith(`${HEADER}Lamp,P1,eBay,New,19.99\nChair,P2,EBAY,GOOD,45\n`);
    await user.click(screen.getByRole("button", { name: "Import 2 Listings" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Nothing was imported: 1 row was refused");
    const row = document.querySelector("tr[data-row='2']") as HTMLElement;
    expect(within(row).getByText("title is too long")).toBeInTheDocument();
    expect(onImported).not.toHaveBeenCalled();
  });
});
