import type { Pallet, PalletDetails } from "../../api/records";

// What the screens show when the service cannot be reached: two recorded
// pallets, newest purchase first, and a code a sample listing names without
// a record. Their figures add up as the service's would (a 13.25 % + $0.30
// fee; the shares in cents add up to the pallet's cost).
const SAMPLES: readonly PalletDetails[] = [
  {
    code: "PAL-2026-12",
    name: "Home goods pallet",
    supplier: "Midwest Surplus",
    purchasedAt: "2026-12-10",
    totalCost: 120,
    split: "EQUAL",
    recorded: true,
    figures: {
      items: 5,
      listed: 4,
      sold: 2,
      revenue: 70,
      fees: 9.88,
      shippingCost: 14.5,
      costOfGoodsSold: 39,
      profit: 6.62,
      roi: 6.62 / 39,
      sellThrough: 0.4,
      unsoldCost: 81,
      recovered: 45.62,
      recoveredRatio: 45.62 / 120,
    },
    items: [
      { pwid: "PWID000000101", title: "Ceramic table lamp", listingIds: ["101"], cost: 12, costSource: "OWN", status: "SOLD", price: 45, soldPrice: 42, fees: 5.87, shippingCost: 8.5, profit: 15.63 },
      { pwid: "PWID000000102", title: "Cast iron skillet, 12 inch", listingIds: ["102", "103"], cost: 27, costSource: "SHARE", status: "ACTIVE", price: 35 },
      { pwid: "PWID000000103", title: "Wool throw blanket", listingIds: ["104"], cost: 27, costSource: "SHARE", status: "SOLD", price: 30, soldPrice: 28, fees: 4.01, shippingCost: 6, profit: -9.01 },
      { pwid: "PWID000000104", title: "Glass storage jars, set of 6", listingIds: ["105"], cost: 27, costSource: "SHARE", status: "ACTIVE", price: 22 },
      { pwid: "PWID000000105", title: "Bamboo cutting board", listingIds: ["106"], cost: 27, costSource: "SHARE", status: "DRAFT", price: 18 },
    ],
  },
  {
    code: "PAL-2026-11",
    name: "Electronics returns",
    supplier: "Northgate Liquidators",
    purchasedAt: "2026-11-04",
    totalCost: 120,
    split: "BY_PRICE",
    recorded: true,
    figures: {
      items: 4,
      listed: 4,
      sold: 2,
      revenue: 153,
      fees: 20.88,
      shippingCost: 12.5,
      costOfGoodsSold: 87.27,
      profit: 32.35,
      roi: 32.35 / 87.27,
      sellThrough: 0.5,
      unsoldCost: 32.73,
      recovered: 119.62,
      recoveredRatio: 119.62 / 120,
    },
    items: [
      { pwid: "PWID000000201", title: "Wireless earbuds with charging case", listingIds: ["201"], cost: 32.73, costSource: "SHARE", status: "SOLD", price: 60, soldPrice: 58, fees: 7.99, shippingCost: 5, profit: 12.28 },
      { pwid: "PWID000000202", title: "Bluetooth speaker", listingIds: ["202"], cost: 21.82, costSource: "SHARE", status: "ACTIVE", price: 40 },
      { pwid: "PWID000000203", title: "Smart watch, 44 mm", listingIds: ["203", "204"], cost: 54.54, costSource: "SHARE", status: "SOLD", price: 100, soldPrice: 95, fees: 12.89, shippingCost: 7.5, profit: 20.07 },
      { pwid: "PWID000000204", title: "USB-C hub, 7 ports", listingIds: ["205"], cost: 10.91, costSource: "SHARE", status: "ENDED", price: 20 },
    ],
  },
  {
    code: "P1BBY",
    totalCost: 0,
    split: "EQUAL",
    recorded: false,
    figures: {
      items: 1,
      listed: 1,
      sold: 0,
      revenue: 0,
      fees: 0,
      shippingCost: 0,
      costOfGoodsSold: 0,
      profit: 0,
      roi: null,
      sellThrough: 0,
      unsoldCost: 0,
      recovered: 0,
      recoveredRatio: null,
    },
    items: [
      { pwid: "PWID000000001", title: "Apple AirPods Pro 2nd Generation - Open Box", listingIds: ["1"], cost: 0, costSource: "SHARE", status: "ACTIVE", price: 189.99 },
    ],
  },
];

/** Fresh copies of the sample pallets, as the list shows them. */
export function freshSamplePallets(): Pallet[] {
  return SAMPLES.map(({ items: _items, ...pallet }) => ({ ...pallet, figures: { ...pallet.figures } }));
}

/** A fresh copy of the sample pallet with that code and its items, if there is one. */
export function samplePalletDetails(code: string): PalletDetails | undefined {
  const sample = SAMPLES.find((pallet) => pallet.code === code);
  return sample && { ...sample, figures: { ...sample.figures }, items: sample.items.map((item) => ({ ...item, listingIds: [...item.listingIds] })) };
}
