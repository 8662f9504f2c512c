import type { ListingTemplate } from "../../api/records";

type SampleTemplate = Omit<ListingTemplate, "createdAt" | "updatedAt">;

/**
 * What the screen shows when the templates cannot be loaded. Time stamps are
 * added on every fallback, so each one gets fresh copies.
 */
export const SAMPLE_TEMPLATES: readonly SampleTemplate[] = [
  {
    id: "1",
    name: "Electronics - Open Box",
    marketplace: "EBAY",
    titleTemplate: "{{brand}} {{model}} - Open Box, {{condition}}",
    descriptionTemplate: [
      "You are bidding on a {{brand}} {{model}}.",
      "",
      "Condition: {{condition}}",
      "{{conditionNotes}}",
      "",
      "This item has been tested and is fully functional. It may show minor signs of use.",
      "",
      "Free shipping within the US!",
      "",
      "Please message us with any questions before purchasing.",
    ].join("\n"),
    defaultShippingPrice: 0,
    defaultHandlingTime: 1,
    defaultFormat: "FIXED_PRICE",
    defaultCondition: "OPEN_BOX",
    bestOfferEnabled: true,
    isActive: true,
    categoryName: "Consumer Electronics",
  },
  {
    id: "2",
    name: "Phones - Like New",
    marketplace: "MERCARI",
    titleTemplate: "{{brand}} {{model}} {{storage}}GB - Like New",
    descriptionTemplate: [
      "{{brand}} {{model}} in excellent condition.",
      "",
      "{{conditionNotes}}",
      "",
      "Includes original box and accessories.",
      "",
      "Ships within 24 hours!",
    ].join("\n"),
    defaultShippingPrice: 8.99,
    defaultHandlingTime: 1,
    defaultFormat: "FIXED_PRICE",
    defaultCondition: "LIKE_NEW",
    isActive: true,
    categoryName: "Cell Phones & Accessories",
  },
  {
    id: "3",
    name: "Gaming Consoles - Auction",
    marketplace: "WHATNOT",
    titleTemplate: "{{brand}} {{model}} Console Bundle",
    descriptionTemplate: [
      "Starting a {{brand}} {{model}} console!",
      "",
      "Condition: {{condition}}",
      "",
      "Let's get this auction going!",
    ].join("\n"),
    defaultFormat: "AUCTION",
    defaultCondition: "VERY_GOOD",
    isActive: false,
    categoryName: "Video Games",
  },
  {
    id: "4",
    name: "Audio Equipment",
    marketplace: "AMAZON",
    titleTemplate: "{{brand}} {{model}} - {{condition}}",
    descriptionTemplate: [
      "Premium audio equipment from {{brand}}.",
      "",
      "Model: {{model}}",
      "Condition: {{condition}}",
      "",
      "{{conditionNotes}}",
      "",
      "Fulfilled by Amazon.",
    ].join("\n"),
    defaultShippingPrice: 0,
    defaultHandlingTime: 2,
    defaultFormat: "FIXED_PRICE",
    defaultCondition: "NEW",
    isActive: true,
    categoryName: "Electronics > Headphones",
  },
];

/** Fresh copies of the built-in templates, stamped with the given moment. */
export function freshSampleTemplates(now: Date = new Date()): ListingTemplate[] {
  const stamp = now.toISOString();
  return SAMPLE_TEMPLATES.map((sample) => ({ ...sample, createdAt: stamp, updatedAt: stamp }));
}
