import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Listing } from "../../../api/records";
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

async function openWith(text: string, listings?: Listing[]) {
  const user = userEvent.setup();
  const onImported = vi.fn();
  render(<ImportListingsDialog isOpen onClose={() => {}} onImported={onImported} listings={listings} />);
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

describe("importing a file that names listings the screen holds", () => {
  const held = (id: string, title: string, price: number): Listing => ({
    id,
    listingId: `LS-${id}`,
    title,
    pwid: `P${id}`,
    marketplace: "EBAY",
    condition: "NEW",
    status: "ACTIVE",
    price,
  });
  const listings = [held("1", "Lamp", 19.99), held("2", "Fan", 30), held("3", "Kettle", 12)];
  const ROWS =
    "id,listingId,title,pwid,marketplace,condition,price\n" +
    "1,LS-1,Lamp,P1,EBAY,NEW,17.50\n" +
    ",,Desk,P9,EBAY,NEW,80\n" +
    "2,LS-2,Fan,P2,EBAY,NEW,30.00\n" +
    "77,LS-3,Kettle,P3,EBAY,NEW,10\n";
  const rowOrder = () => [...document.querySelectorAll("tbody tr")].map((row) => row.getAttribute("data-row"));

  it("says what it will update and create, and lists the updates first with their changed values", async () => {
    await openWith(ROWS, listings);
    expect(screen.getByLabelText("Column id")).toHaveValue("id");
    expect(screen.getByLabelText("Column listingId")).toHaveValue("listingId");
    expect(screen.getByText("2 listings will be updated and 1 created; 1 row changes nothing")).toBeInTheDocument();
    expect(rowOrder()).toEqual(["1", "4", "2", "3"]);
    const change = (row: number) => within(document.querySelector(`tr[data-row='${row}']`) as HTMLElement);
    expect(change(1).getByText("price 19.99 → 17.50")).toBeInTheDocument();
    expect(change(4).getByText("price 12.00 → 10.00")).toBeInTheDocument();
    expect(change(2).getByText("New listing")).toBeInTheDocument();
    expect(change(3).getByText("No change")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Import 4 Rows" })).toBeEnabled();
  });

  it("says so when nothing would change", async () => {
    await openWith("id,title,pwid,marketplace,condition,price\n1,Lamp,P1,EBAY,NEW,19.99\n2,Fan,P2,EBAY,NEW,30\n", listings);
    expect(screen.getByText("Nothing will be updated or created; 2 rows change nothing")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Import 2 Rows" })).toBeEnabled();
  });

  it("sends each row with its id and listingId and hands on the service's counts", async () => {
    const stored = [{ ...listings[0], price: 17.5 }, { ...listings[0], id: "9", title: "Desk" }, listings[1], { ...listings[2], price: 10 }];
    fakeImport(() => json({ created: 1, updated: 2, listings: stored }, 201));
    const { user, onImported } = await openWith(ROWS, listings);
    await user.click(screen.getByRole("button", { name: "Import 4 Rows" }));
    await waitFor(() => expect(onImported).toHaveBeenCalledWith({ created: 1, updated: 2, listings: stored }));
    const common = { marketplace: "EBAY", condition: "NEW" };
    expect(sent).toEqual([
      {
        listings: [
          { id: "1", listingId: "LS-1", title: "Lamp", pwid: "P1", ...common, price: 17.5 },
          { title: "Desk", pwid: "P9", ...common, price: 80 },
          { id: "2", listingId: "LS-2", title: "Fan", pwid: "P2", ...common, price: 30 },
          { id: "77", listingId: "LS-3", title: "Kettle", pwid: "P3", ...common, price: 10 },
        ],
      },
    ]);
  });
});
