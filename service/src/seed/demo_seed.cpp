#include "seed/demo_seed.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace pw {

namespace {

// splitmix64: tiny, and the same sequence on every platform and library
// (the standard distributions are not), which keeps the data set fixed.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  double between(double low, double high) { return low + (high - low) * unit(); }
  std::int64_t below(std::int64_t n) { return static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(n)); }
  bool chance(double p) { return unit() < p; }
  template <typename T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[static_cast<std::size_t>(below(static_cast<std::int64_t>(N)))];
  }
  // Index into `weights`, chosen in proportion to them.
  std::size_t weighted(std::span<const double> weights) {
    double total = 0;
    for (double w : weights) total += w;
    double x = unit() * total;
    for (std::size_t i = 0; i < weights.size(); ++i) {
      if (x < weights[i]) return i;
      x -= weights[i];
    }
    return weights.size() - 1;
  }

 private:
  std::uint64_t state_;
};

struct Product {
  const char* brand;
  const char* model;
  double price;  // typical new price in dollars
};

constexpr Product kProducts[] = {
    {"Apple", "AirPods Pro (2nd Generation)", 199},
    {"Apple", "iPad 9th Gen 64GB Wi-Fi", 279},
    {"Apple", "Watch Series 8 GPS 45mm", 329},
    {"Apple", "Magic Keyboard with Touch ID", 119},
    {"Sony", "WH-1000XM5 Wireless Noise Cancelling Headphones", 349},
    {"Sony", "WF-1000XM4 Earbuds", 229},
    {"Sony", "PlayStation 5 DualSense Controller", 64},
    {"Samsung", "Galaxy Watch 6 44mm", 279},
    {"Samsung", "T7 Portable SSD 1TB", 89},
    {"Samsung", "Galaxy Buds2 Pro", 179},
    {"Bose", "QuietComfort 45 Headphones", 279},
    {"Bose", "SoundLink Flex Bluetooth Speaker", 129},
    {"Nintendo", "Switch OLED Model", 349},
    {"Nintendo", "Switch Pro Controller", 64},
    {"Microsoft", "Xbox Wireless Controller", 54},
    {"Meta", "Quest 2 128GB VR Headset", 249},
    {"Dyson", "V8 Cordless Vacuum", 349},
    {"KitchenAid", "Artisan 5-Quart Stand Mixer", 379},
    {"Ninja", "AF101 4-Quart Air Fryer", 99},
    {"Instant Pot", "Duo 7-in-1 6-Quart Pressure Cooker", 89},
    {"Vitamix", "E310 Explorian Blender", 299},
    {"Keurig", "K-Mini Single Serve Coffee Maker", 79},
    {"Nespresso", "Vertuo Next Coffee Machine", 159},
    {"Canon", "EOS Rebel T7 DSLR with 18-55mm Lens", 479},
    {"GoPro", "HERO11 Black", 349},
    {"DJI", "Mini 2 SE Drone", 339},
    {"Garmin", "Forerunner 255 GPS Watch", 299},
    {"Fitbit", "Charge 6 Fitness Tracker", 159},
    {"JBL", "Flip 6 Portable Speaker", 129},
    {"Beats", "Studio Buds", 149},
    {"Logitech", "MX Master 3S Mouse", 99},
    {"Logitech", "G Pro X Superlight Mouse", 129},
    {"Razer", "BlackWidow V3 Keyboard", 139},
    {"Kindle", "Paperwhite 16GB", 149},
    {"Roku", "Streaming Stick 4K", 49},
    {"Google", "Nest Hub (2nd Gen)", 99},
    {"Ring", "Video Doorbell (2nd Gen)", 99},
    {"Anker", "737 Power Bank 24000mAh", 109},
    {"Philips", "Sonicare 4100 Toothbrush", 49},
    {"iRobot", "Roomba 694 Robot Vacuum", 274},
    {"LEGO", "Star Wars Millennium Falcon 75257", 169},
    {"Shark", "Navigator Lift-Away Upright Vacuum", 199},
};

// Per marketplace: how often it is used, and its formats' weights
// (FIXED_PRICE, AUCTION, BEST_OFFER).
constexpr double kMarketplaceWeights[] = {35, 18, 12, 12, 10, 8, 5};
constexpr std::array<std::array<double, 3>, 7> kFormatWeights = {{
    {70, 20, 10},  // eBay
    {100, 0, 0},   // Amazon
    {15, 85, 0},   // Whatnot
    {75, 0, 25},   // Mercari
    {50, 0, 50},   // Facebook
    {100, 0, 0},   // Shopify
    {80, 0, 20},   // Other
}};

constexpr double kConditionWeights[] = {25, 22, 18, 14, 12, 6, 3};
constexpr double kConditionValue[] = {1.0, 0.86, 0.8, 0.72, 0.64, 0.52, 0.3};
constexpr const char* kConditionSuffix[] = {"",        " - Open Box",   " - Like New",           " - Very Good",
                                            " - Good", " - Acceptable", " - For Parts or Repair"};

constexpr const char* kBuyers[] = {"mike_r82",      "sarahsdeals", "techfinds_jo", "dkim_buys",
                                   "the_gadgeteer", "lisa.m.shop", "bargainben",   "nguyen.family",
                                   "retro_rick",    "amandareads", "coastalcarla", "jp_collects"};
constexpr const char* kPalletSources[] = {"BBY", "TGT", "WMT", "AMZ", "CST", "HDX"};
constexpr const char* kPriceReasons[] = {"Price drop to attract buyers", "Matched a lower competing listing",
                                         "No offers after two weeks", "Seasonal markdown"};

std::string digits(Random& random, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('0' + (i == 0 ? 1 + random.below(9) : random.below(10)));
  return text;
}

std::string slug(const Product& p) {
  std::string text = std::string(p.brand) + "-" + p.model;
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c)) {
      out += static_cast<char>(std::tolower(c));
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

std::string external_url(Random& random, Marketplace marketplace, const Product& product) {
  switch (marketplace) {
    case Marketplace::Ebay:
      return "https://www.ebay.com/itm/" + digits(random, 12);
    case Marketplace::Amazon: {
      std::string asin = "B0";
      const char* alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ0123456789";
      for (int i = 0; i < 8; ++i) asin += alphabet[random.below(34)];
      return "https://www.amazon.com/dp/" + asin;
    }
    case Marketplace::Whatnot:
      return "https://www.whatnot.com/listing/" + digits(random, 10);
    case Marketplace::Mercari:
      return "https://www.mercari.com/us/item/m" + digits(random, 11) + "/";
    case Marketplace::Facebook:
      return "https://www.facebook.com/marketplace/item/" + digits(random, 15) + "/";
    case Marketplace::Shopify:
      return "https://parcelwise-outlet.myshopify.com/products/" + slug(product);
    case Marketplace::Other:
      break;
  }
  return {};  // sold through other channels: no page of its own
}

// Prices end in .99 or .00 as resellers tend to set them.
double shelf_price(double value) {
  if (value < 10) return std::round(value * 100) / 100;
  return std::floor(value) + (static_cast<std::int64_t>(value) % 3 == 0 ? 0.0 : 0.99);
}

double cents(double value) { return std::round(value * 100) / 100; }

struct Plan {
  Millis created = 0;
  NewListing listing;
  std::optional<Millis> published;
  std::optional<Millis> repriced;
  double new_price = 0;
  const char* reason = nullptr;
  std::optional<Millis> ended;
  std::optional<Millis> relisted;
  std::optional<Millis> republished;
  std::optional<Millis> sold;
  Sale sale;
};

Millis hours(double h) { return static_cast<Millis>(h * 3'600'000.0); }

Plan plan_listing(Random& random, int index, Millis now) {
  Plan plan;
  const Millis today = day_start(now);
  const auto days_ago = random.below(90);
  const Millis day = today - days_ago * kMillisPerDay;
  // Working hours, 8:00 to 22:00 UTC; today's listings fall before now.
  Millis created = day + hours(random.between(8, 22));
  if (created >= now) created = day + static_cast<Millis>(random.unit() * static_cast<double>(now - day));
  plan.created = created;

  const auto& product = random.pick(kProducts);
  const auto marketplace = static_cast<Marketplace>(random.weighted(kMarketplaceWeights));
  const auto condition = static_cast<ItemCondition>(random.weighted(kConditionWeights));
  const auto format =
      static_cast<ListingFormat>(random.weighted(kFormatWeights[static_cast<std::size_t>(marketplace)]));
  const auto ci = static_cast<std::size_t>(condition);

  NewListing& l = plan.listing;
  l.title = std::string(product.brand) + " " + product.model + kConditionSuffix[ci];
  char pwid[24];
  std::snprintf(pwid, sizeof pwid, "PWID%09d", index + 1);
  l.pwid = pwid;
  if (random.chance(0.7)) {
    std::string pallet = "P";
    pallet += std::to_string(1 + random.below(40));
    pallet += random.pick(kPalletSources);
    l.internal_pallet_id = pallet;
  }
  l.marketplace = marketplace;
  l.condition = condition;
  l.format = format;
  l.price = shelf_price(product.price * kConditionValue[ci] * random.between(0.9, 1.1));
  if (marketplace == Marketplace::Ebay || marketplace == Marketplace::Mercari) {
    l.watchers = random.below(days_ago + 5);
  }

  // The listing's life: most are published within a day and a half; of
  // those some sell, some end (and a few come back), the rest stay live.
  const bool stays_draft = random.chance(days_ago < 2 ? 0.4 : 0.07);
  const Millis published = created + hours(random.between(0.2, 36));
  if (stays_draft || published >= now) return plan;
  plan.published = published;
  const std::string url = external_url(random, marketplace, product);
  if (!url.empty()) l.external_url = url;
  const double age_days = static_cast<double>(now - published) / kMillisPerDay;
  l.views = static_cast<std::int64_t>(age_days * random.between(2, 14)) + random.below(6);

  const double fate = random.unit();
  Millis live_from = published;
  if (fate < 0.22) {  // ends unsold
    const Millis ended = published + hours(random.between(7 * 24, 30 * 24));
    if (ended >= now) return plan;
    plan.ended = ended;
    const double next = random.unit();
    if (next < 0.35) {
      const Millis relisted = ended + hours(random.between(6, 96));
      if (relisted >= now) return plan;
      plan.relisted = relisted;
      live_from = relisted;
    } else if (next < 0.5) {
      const Millis republished = ended + hours(random.between(12, 120));
      if (republished >= now) return plan;
      plan.republished = republished;
      live_from = republished;
    } else {
      return plan;
    }
    if (!random.chance(0.5)) return plan;
  } else if (fate >= 0.22 + 0.55) {  // still live
    if (random.chance(0.15)) {
      plan.repriced = published + hours(random.between(24, 14 * 24));
      if (*plan.repriced >= now) plan.repriced.reset();
    }
    if (plan.repriced) {
      plan.new_price = shelf_price(l.price * random.between(0.8, 0.95));
      plan.reason = random.pick(kPriceReasons);
    }
    return plan;
  }
  // Sells, typically within a week or two.
  const Millis sold = live_from + hours(24 * (0.1 + 18 * std::pow(random.unit(), 2)));
  if (sold >= now) return plan;
  plan.sold = sold;
  if (random.chance(0.2) && sold - live_from > hours(48)) {
    plan.repriced = live_from + (sold - live_from) / 2;
    plan.new_price = shelf_price(l.price * random.between(0.8, 0.95));
    plan.reason = random.pick(kPriceReasons);
  }
  const double asking = plan.repriced ? plan.new_price : l.price;
  plan.sale.sold_price = format == ListingFormat::Auction     ? cents(asking * random.between(0.85, 1.45))
                         : format == ListingFormat::BestOffer ? cents(asking * random.between(0.8, 1.0))
                                                              : asking;
  if (random.chance(0.6)) plan.sale.sold_to = random.pick(kBuyers);
  return plan;
}

void seed_templates(Store& store, Millis now) {
  const Millis start = day_start(now) - 88 * kMillisPerDay + hours(10);
  std::vector<NewTemplate> templates;
  {
    NewTemplate t;
    t.name = "Electronics - Open Box";
    t.marketplace = Marketplace::Ebay;
    t.title_template = "{{brand}} {{model}} - Open Box, {{condition}}";
    t.description_template =
        "You are bidding on a {{brand}} {{model}}.\n\nCondition: {{condition}}\n{{conditionNotes}}\n\n"
        "This item has been tested and is fully functional. It may show minor signs of use.\n\n"
        "Free shipping within the US!\n\nPlease message us with any questions before purchasing.";
    t.default_shipping_price = 0;
    t.default_handling_time = 1;
    t.default_format = ListingFormat::FixedPrice;
    t.default_condition = ItemCondition::OpenBox;
    t.best_offer_enabled = true;
    t.category_name = "Consumer Electronics";
    templates.push_back(t);
  }
  {
    NewTemplate t;
    t.name = "Phones - Like New";
    t.marketplace = Marketplace::Mercari;
    t.title_template = "{{brand}} {{model}} {{storage}}GB - Like New";
    t.description_template =
        "{{brand}} {{model}} in excellent condition.\n\n{{conditionNotes}}\n\n"
        "Includes original box and accessories.\n\nShips within 24 hours!";
    t.default_shipping_price = 8.99;
    t.default_handling_time = 1;
    t.default_format = ListingFormat::FixedPrice;
    t.default_condition = ItemCondition::LikeNew;
    t.category_name = "Cell Phones & Accessories";
    templates.push_back(t);
  }
  {
    NewTemplate t;
    t.name = "Gaming Consoles - Auction";
    t.marketplace = Marketplace::Whatnot;
    t.title_template = "{{brand}} {{model}} Console Bundle";
    t.description_template =
        "Starting a {{brand}} {{model}} console!\n\nCondition: {{condition}}\n\nLet's get this auction going!";
    t.default_format = ListingFormat::Auction;
    t.default_condition = ItemCondition::VeryGood;
    t.is_active = false;
    t.category_name = "Video Games";
    templates.push_back(t);
  }
  {
    NewTemplate t;
    t.name = "Audio Equipment";
    t.marketplace = Marketplace::Amazon;
    t.title_template = "{{brand}} {{model}} - {{condition}}";
    t.description_template =
        "Premium audio equipment from {{brand}}.\n\nModel: {{model}}\nCondition: {{condition}}\n\n"
        "{{conditionNotes}}\n\nFulfilled by Amazon.";
    t.default_shipping_price = 0;
    t.default_handling_time = 2;
    t.default_format = ListingFormat::FixedPrice;
    t.default_condition = ItemCondition::New;
    t.category_name = "Electronics > Headphones";
    templates.push_back(t);
  }
  {
    NewTemplate t;
    t.name = "Local Pickup - Small Appliances";
    t.marketplace = Marketplace::Facebook;
    t.title_template = "{{brand}} {{model}} - Works Great";
    t.description_template =
        "{{brand}} {{model}}, {{condition}}.\n\n{{conditionNotes}}\n\n"
        "Pickup only. Cash or app payment at pickup; please only message if you can collect this week.";
    t.default_format = ListingFormat::BestOffer;
    t.default_condition = ItemCondition::Good;
    t.best_offer_enabled = true;
    t.category_name = "Home & Kitchen";
    templates.push_back(t);
  }
  {
    NewTemplate t;
    t.name = "Storefront - Certified Refurbished";
    t.marketplace = Marketplace::Shopify;
    t.title_template = "{{brand}} {{model}} (Certified Refurbished)";
    t.description_template =
        "Certified refurbished {{brand}} {{model}}.\n\nCondition: {{condition}}\n{{conditionNotes}}\n\n"
        "Inspected, cleaned and tested. Backed by our 90-day warranty.";
    t.default_shipping_price = 5.99;
    t.default_handling_time = 2;
    t.default_format = ListingFormat::FixedPrice;
    t.default_condition = ItemCondition::VeryGood;
    t.best_offer_enabled = false;
    t.category_name = "Refurbished Electronics";
    templates.push_back(t);
  }
  for (std::size_t i = 0; i < templates.size(); ++i) {
    store.create_template(templates[i], start + static_cast<Millis>(i) * 3 * kMillisPerDay);
  }
}

}  // namespace

bool seed_demo(Store& store, Millis now, int listings) {
  if (!store.empty()) return false;
  Random random(0x5EED'2026'0001ull);
  std::vector<Plan> plans;
  plans.reserve(static_cast<std::size_t>(listings));
  for (int i = 0; i < listings; ++i) plans.push_back(plan_listing(random, i, now));
  // A few of the live listings sell earlier today, so that the day's figures
  // on the Dashboard are not empty whatever the hour.
  const Millis today = day_start(now);
  int sold_today = 0;
  for (Plan& plan : plans) {
    if (sold_today == 3 || now - today < 60'000) break;
    const bool live = plan.published && !plan.ended && !plan.sold && *plan.published < today &&
                      (!plan.repriced || *plan.repriced < today);
    if (!live) continue;
    ++sold_today;
    plan.sold = today + (now - today) * sold_today / 4;
    plan.sale.sold_price = plan.repriced ? plan.new_price : plan.listing.price;
    plan.sale.sold_to = kBuyers[sold_today];
  }
  // References number each day's listings in the order they were created.
  std::stable_sort(plans.begin(), plans.end(), [](const Plan& a, const Plan& b) { return a.created < b.created; });

  store.in_one_transaction([&] {
    seed_templates(store, now);
    for (const Plan& plan : plans) {
      const std::int64_t id = store.create_listing(plan.listing, plan.created).id;
      if (plan.published) store.apply(id, ListingAction::Publish, *plan.published);
      if (plan.ended) store.apply(id, ListingAction::End, *plan.ended);
      if (plan.relisted) store.apply(id, ListingAction::Relist, *plan.relisted);
      if (plan.republished) store.apply(id, ListingAction::Publish, *plan.republished);
      if (plan.repriced) {
        store.change_price(id, PriceChange{plan.new_price, std::string(plan.reason)}, *plan.repriced);
      }
      if (plan.sold) store.apply(id, ListingAction::MarkSold, *plan.sold, plan.sale);
    }
  });
  return true;
}

}  // namespace pw
