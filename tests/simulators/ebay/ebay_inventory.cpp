// The Sell Inventory API: locations, inventory items, offers, publish and
// withdraw, bulk price and quantity, and the page each listing gets.

#include <algorithm>
#include <cctype>

#include "ebay_catalog.h"
#include "ebay_simulator_impl.h"

namespace pw::testing::ebay {
namespace {

constexpr std::size_t kMaxSkuLength = 50;
constexpr std::size_t kMaxTitleLength = 80;
constexpr std::size_t kMaxLocationKeyLength = 36;
constexpr std::size_t kMaxPictures = 24;
// eBay's lowest Buy It Now price on EBAY_US.
constexpr long long kMinimumFixedPriceCents = 99;

void checkSku(const std::string& operationId, const std::string& sku) {
  if (sku.empty() || sku.size() > kMaxSkuLength) refuse(400, operationId, 25707, {}, {{"sku", sku}});
}

// A query parameter that must be a whole number at least `minimum`.
std::optional<long long> wholeNumber(const httplib::Request& request, const std::string& name) {
  if (!request.has_param(name.c_str())) return std::nullopt;
  const auto text = request.get_param_value(name.c_str());
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), ::isdigit)) return -1;
  return std::stoll(text);
}

const Json& member(const Json& object, const char* name) {
  static const Json absent;
  if (!object.is_object() || !object.contains(name)) return absent;
  return object[name];
}

std::string text(const Json& object, const char* name) {
  const auto& value = member(object, name);
  return value.is_string() ? value.get<std::string>() : std::string{};
}

std::optional<int> quantityOf(const Json& item) {
  const auto& q = member(member(member(item, "availability"), "shipToLocationAvailability"), "quantity");
  if (q.is_number_integer()) return q.get<int>();
  return std::nullopt;
}

std::string localeOf(const std::string& contentLanguage) {
  auto locale = contentLanguage;
  std::replace(locale.begin(), locale.end(), '-', '_');
  return locale;
}

// The href of a page of a list, as eBay writes them.
std::string pageHref(const std::string& base, const std::string& path, const std::string& query) {
  return base + path + (query.empty() ? "" : "?" + query);
}

}  // namespace

// --- locations ------------------------------------------------------------

Answer Impl::getInventoryLocations(Call& call) {
  const auto& request = call.request;
  const auto limit = wholeNumber(request, "limit").value_or(100);
  const auto offset = wholeNumber(request, "offset").value_or(0);
  if (limit < 1 || offset < 0) refuse(400, "getInventoryItems", 25706, {}, {});
  const auto& account = accountOf(call);
  Json list = Json::array();
  long long index = 0;
  for (const auto& [key, location] : account.locations) {
    if (index++ < offset || static_cast<long long>(list.size()) >= limit) continue;
    auto entry = location;
    entry["merchantLocationKey"] = key;
    list.push_back(std::move(entry));
  }
  Json answer = {{"href", pageHref(baseUrl, "/sell/inventory/v1/location",
                                   "limit=" + std::to_string(limit) + "&offset=" + std::to_string(offset))},
                 {"limit", limit},
                 {"offset", offset},
                 {"total", account.locations.size()},
                 {"locations", list}};
  if (offset + limit < static_cast<long long>(account.locations.size())) {
    answer["next"] = pageHref(baseUrl, "/sell/inventory/v1/location",
                              "limit=" + std::to_string(limit) + "&offset=" + std::to_string(offset + limit));
  }
  return Answer::json(200, answer);
}

Answer Impl::createInventoryLocation(Call& call) {
  const std::string op = "createInventoryLocation";
  const auto key = call.path.at("merchantLocationKey");
  const bool keyFits = !key.empty() && key.size() <= kMaxLocationKeyLength &&
                       std::all_of(key.begin(), key.end(), [](unsigned char c) {
                         return std::isalnum(c) || c == '-' || c == '_';
                       });
  if (!keyFits) refuse(400, op, 25800, {{"fieldName", "merchantLocationKey"}}, {{"fieldName", "merchantLocationKey"}});
  auto& account = accountOf(call);
  if (account.locations.count(key)) {
    refuse(409, op, 25803, {{"fieldName", "merchantLocationKey"}}, {{"fieldName", "merchantLocationKey"}});
  }
  const auto& body = call.body;
  const auto& address = member(member(body, "location"), "address");
  if (!address.is_object()) refuse(400, op, 25801, {{"fieldName", "location.address"}}, {{"fieldName", "location.address"}});
  std::vector<std::string> types;
  for (const auto& t : member(body, "locationTypes")) types.push_back(t.get<std::string>());
  if (types.empty()) types.push_back("WAREHOUSE");
  const bool store = std::find(types.begin(), types.end(), "STORE") != types.end() ||
                     std::find(types.begin(), types.end(), "FULFILLMENT_CENTER") != types.end();
  auto missing = [&](const char* name) { return text(address, name).empty(); };
  // A warehouse needs its country and either a postal code or a city and
  // state; a store or fulfillment center needs the whole street address.
  if (missing("country")) refuse(400, op, 25801, {{"fieldName", "country"}}, {{"fieldName", "country"}});
  if (store) {
    for (const auto* name : {"addressLine1", "city", "stateOrProvince", "postalCode"}) {
      if (missing(name)) refuse(400, op, 25801, {{"fieldName", name}}, {{"fieldName", name}});
    }
  } else if (missing("postalCode") && (missing("city") || missing("stateOrProvince"))) {
    refuse(400, op, 25801, {{"fieldName", "postalCode"}}, {{"fieldName", "postalCode"}});
  }
  Json stored = {{"location", body.at("location")},
                 {"locationTypes", types},
                 {"merchantLocationStatus", body.value("merchantLocationStatus", "ENABLED")}};
  if (body.contains("name")) stored["name"] = body["name"];
  account.locations[key] = stored;
  return Answer::none(204);
}

Answer Impl::getInventoryLocation(Call& call) {
  const auto key = call.path.at("merchantLocationKey");
  const auto& account = accountOf(call);
  const auto found = account.locations.find(key);
  if (found == account.locations.end()) {
    refuse(404, "getInventoryLocation", 25805, {{"fieldName", "merchantLocationKey"}},
           {{"fieldName", "merchantLocationKey"}});
  }
  auto entry = found->second;
  entry["merchantLocationKey"] = key;
  return Answer::json(200, entry);
}

// --- inventory items --------------------------------------------------------

namespace {

// What stands between an offer and a live listing, each as eBay's error:
// publishOffer answers all of them at once.
Json publishProblems(const Impl& impl, const AccountState& account, const Offer& offer) {
  const std::string op = "publishOffer";
  Json problems = Json::array();
  auto add = [&](int id, const std::map<std::string, std::string>& fill, const Parameters& parameters = {}) {
    problems.push_back(documentedError(op, id, fill, parameters));
  };
  const auto& details = offer.details;
  const auto itemFound = account.items.find(offer.sku());
  if (itemFound == account.items.end()) {
    add(25702, {{"skuValue", offer.sku()}}, {{"sku", offer.sku()}});
    return problems;
  }
  const auto& item = itemFound->second.body;
  const auto& product = member(item, "product");
  const bool auction = offer.format() == "AUCTION";

  const auto title = text(product, "title");
  if (title.empty() || title.size() > kMaxTitleLength) {
    add(25016, {{"fieldName", "title"}, {"additionalInfo", "A title of 1 to 80 characters is required."}},
        {{"fieldName", "title"}});
  }
  if (text(details, "listingDescription").empty() && text(product, "description").empty()) {
    add(25016, {{"fieldName", "listingDescription"}, {"additionalInfo", "A listing description is required."}},
        {{"fieldName", "listingDescription"}});
  }

  const auto* category = findCategory(text(details, "categoryId"));
  if (!category || !category->leaf) {
    add(25005, {{"additionalInfo", text(details, "categoryId").empty()
                                       ? "A categoryId is required."
                                       : "The category " + text(details, "categoryId") + " is not a leaf category."}},
        {{"categoryId", text(details, "categoryId")}});
  }

  const auto condition = text(item, "condition");
  if (condition.empty()) {
    add(25021, {{"additionalInfo", "An item condition is required."}});
  } else if (isRestrictedCondition(condition)) {
    add(25047, {});
  } else if (category && !categoryTakesCondition(*category, condition)) {
    add(25021, {{"additionalInfo", "The condition " + condition + " is not available in the category " +
                                       category->name + " (" + category->id + ")."}},
        {{"condition", condition}});
  }

  if (category) {
    const auto& aspects = member(product, "aspects");
    for (const auto& aspect : category->aspects) {
      const auto& values = member(aspects, aspect.name.c_str());
      const bool given = values.is_array() && !values.empty();
      if (aspect.required && !given) {
        add(25029, {{"field", aspect.name}}, {{"field", aspect.name}});
      } else if (given && aspect.mode == "SELECTION_ONLY") {
        for (const auto& v : values) {
          if (std::find(aspect.values.begin(), aspect.values.end(), v.get<std::string>()) == aspect.values.end()) {
            add(25016, {{"fieldName", aspect.name}, {"additionalInfo", "\"" + v.get<std::string>() +
                                                                          "\" is not one of its values."}},
                {{"fieldName", aspect.name}});
          }
        }
      }
    }
  }

  const auto& pictures = member(product, "imageUrls");
  if (!pictures.is_array() || pictures.empty()) {
    add(25014, {{"additionalInfo", "At least one picture is required."}});
  } else if (pictures.size() > kMaxPictures) {
    add(25014, {{"additionalInfo", "No more than 24 pictures are allowed."}});
  } else {
    for (const auto& url : pictures) {
      const auto u = url.get<std::string>();
      if (u.rfind("https://", 0) != 0 && u.rfind(impl.baseUrl + "/", 0) != 0) {
        add(25015, {{"additionalInfo", "Picture URLs must use https: " + u}}, {{"imageUrl", u}});
      }
    }
  }

  const auto itemQuantity = quantityOf(item);
  const auto& offered = member(details, "availableQuantity");
  const int quantity = offered.is_number_integer() ? offered.get<int>() : itemQuantity.value_or(0);
  if (quantity < 1) {
    add(25004, {{"additionalInfo", "The quantity available must be at least 1."}});
  } else if (auction && itemQuantity.value_or(0) < 1) {
    problems.push_back(documentedError("createOffer", 25760));
  }

  const auto& policies = member(details, "listingPolicies");
  struct Kind {
    const char* member;
    int missingError;
    const std::vector<EbayPolicy>* known;
    const char* label;
  };
  const Kind kinds[] = {{"fulfillmentPolicyId", 25007, &account.keys.fulfillmentPolicies, "fulfillment"},
                        {"paymentPolicyId", 25008, &account.keys.paymentPolicies, "payment"},
                        {"returnPolicyId", 25009, &account.keys.returnPolicies, "return"}};
  for (const auto& kind : kinds) {
    const auto id = text(policies, kind.member);
    if (id.empty()) {
      add(kind.missingError, {{"additionalInfo", std::string("A ") + kind.label + " business policy (" + kind.member +
                                                     ") is required. Create one in the business policies of "
                                                     "the eBay account."}},
          {{"fieldName", kind.member}});
      continue;
    }
    const bool known = offer.marketplaceId() == "EBAY_US" &&
                       std::any_of(kind.known->begin(), kind.known->end(),
                                   [&](const EbayPolicy& p) { return p.id == id; });
    if (!known) add(25035, {}, {{kind.member, id}});
  }
  if (auction && member(member(policies, "bestOfferTerms"), "bestOfferEnabled") == Json(true)) {
    add(25006, {{"additionalInfo", "Best Offer is not available for auction listings."}});
  }

  const auto location = text(details, "merchantLocationKey");
  if (location.empty() || account.locations.count(location) == 0) {
    add(25012, {{"additionalInfo", location.empty() ? "A merchantLocationKey is required."
                                                    : "No inventory location " + location + " exists."}},
        {{"merchantLocationKey", location}});
  }

  const auto& pricing = member(details, "pricingSummary");
  const auto& price = member(pricing, auction ? "auctionStartPrice" : "price");
  const auto currency = currencyOfMarketplace(offer.marketplaceId());
  if (!price.is_object() || !isMoney(text(price, "value"))) {
    add(25003, {{"additionalInfo", std::string(auction ? "An auctionStartPrice" : "A price") + " is required."}});
  } else if (text(price, "currency") != currency) {
    add(25003, {{"additionalInfo", "Prices on " + offer.marketplaceId() + " are in " + currency + "."}},
        {{"currency", text(price, "currency")}});
  } else if (cents(text(price, "value")) < (auction ? 1 : kMinimumFixedPriceCents)) {
    add(25003, {{"additionalInfo", auction ? "The starting price must be more than 0."
                                           : "The price must be at least 0.99 " + currency + "."}},
        {{"price", text(price, "value")}});
  }

  const auto duration = text(details, "listingDuration");
  if (duration.empty()) {
    add(25709, {{"fieldName", "listingDuration"}, {"additionalInfo", "A listingDuration is required."}},
        {{"fieldName", "listingDuration"}});
  }
  return problems;
}

void checkOfferDetails(const std::string& op, const Json& details) {
  const bool auction = text(details, "format") == "AUCTION";
  const auto duration = text(details, "listingDuration");
  const auto& pricing = member(details, "pricingSummary");
  if (auction) {
    if (duration.empty()) refuse(400, op, 25755);
    if (duration == "GTC") {
      refuse(400, op, 25709, {{"fieldName", "listingDuration"}, {"additionalInfo", "Auctions run for a number of days."}},
             {{"fieldName", "listingDuration"}});
    }
    if (!member(pricing, "auctionStartPrice").is_object()) refuse(400, op, 25757);
    // The field's description has auctions take 1 and the error list has
    // them take none: 1 or nothing passes, more is refused.
    const auto& quantity = member(details, "availableQuantity");
    if (quantity.is_number_integer() && quantity.get<long long>() != 1) refuse(400, op, 25762);
    if (details.contains("quantityLimitPerBuyer") && !details["quantityLimitPerBuyer"].is_null()) refuse(400, op, 25763);
    if (member(member(details, "listingPolicies"), "eBayPlusIfEligible") == Json(true)) refuse(400, op, 25764);
  } else {
    if (member(pricing, "auctionStartPrice").is_object() || member(pricing, "auctionReservePrice").is_object()) {
      refuse(400, op, 25758);
    }
    if (!duration.empty() && duration != "GTC") {
      refuse(400, op, 25709, {{"fieldName", "listingDuration"}, {"additionalInfo", "Fixed-price listings are GTC."}},
             {{"fieldName", "listingDuration"}});
    }
  }
  const auto& quantity = member(details, "availableQuantity");
  if (quantity.is_number_integer() && quantity.get<long long>() < 0) {
    refuse(400, op, 25709, {{"fieldName", "availableQuantity"}}, {{"fieldName", "availableQuantity"}});
  }
  for (const auto* name : {"price", "auctionStartPrice", "auctionReservePrice"}) {
    const auto& amount = member(pricing, name);
    if (!amount.is_object()) continue;
    if (!isMoney(text(amount, "value")) || text(amount, "currency").empty()) {
      const auto field = std::string("pricingSummary.") + name;
      refuse(400, op, 25709,
             {{"fieldName", field}, {"additionalInfo", "An amount is a value such as \"19.99\" and its currency."}},
             {{"fieldName", field}});
    }
  }
}

}  // namespace

Answer Impl::createOrReplaceInventoryItem(Call& call) {
  const std::string op = "createOrReplaceInventoryItem";
  const auto sku = call.path.at("sku");
  checkSku(op, sku);
  const auto quantity = member(member(member(call.body, "availability"), "shipToLocationAvailability"), "quantity");
  if (quantity.is_number_integer() && quantity.get<long long>() < 0) {
    refuse(400, op, 25709, {{"fieldName", "quantity"}}, {{"fieldName", "quantity"}});
  }
  auto& account = accountOf(call);
  const auto previous = account.items.find(sku);
  std::optional<InventoryItem> before;
  if (previous != account.items.end()) before = previous->second;
  account.items[sku] = {call.body, localeOf(call.request.get_header_value("Content-Language"))};
  // A change to the item of a live listing revises the listing, and eBay
  // refuses a revision the listing could not have been published with.
  for (auto& [id, offer] : offers) {
    (void)id;
    if (offer.account != account.keys.username || offer.sku() != sku || offer.status != "PUBLISHED" ||
        offer.listingStatus != "ACTIVE") {
      continue;
    }
    const auto problems = publishProblems(*this, account, offer);
    if (!problems.empty()) {
      if (before) {
        account.items[sku] = *before;
      } else {
        account.items.erase(sku);
      }
      throw Refusal{400, problems, {}};
    }
  }
  auto answer = Answer::none(204);
  answer.headers.push_back({"Content-Language", call.request.get_header_value("Content-Language")});
  return answer;
}

Answer Impl::getInventoryItem(Call& call) {
  const auto sku = call.path.at("sku");
  checkSku("getInventoryItem", sku);
  const auto& account = accountOf(call);
  const auto found = account.items.find(sku);
  if (found == account.items.end()) refuse(404, "getInventoryItem", 25710);
  auto body = found->second.body;
  body["sku"] = sku;
  body["locale"] = found->second.locale;
  return Answer::json(200, body);
}

Answer Impl::getInventoryItems(Call& call) {
  const auto& request = call.request;
  const auto limit = wholeNumber(request, "limit").value_or(25);
  // The document has offset count pages here (0 the first page of `limit`
  // items), unlike the location and order lists, where it counts items.
  const auto page = wholeNumber(request, "offset").value_or(0);
  if (limit < 1 || limit > 200 || page < 0) {
    refuse(400, "getInventoryItems", 25706, {{"additionalInfo", "limit is 1 to 200, offset 0 or more"}});
  }
  const auto& account = accountOf(call);
  const auto total = static_cast<long long>(account.items.size());
  Json list = Json::array();
  long long index = 0;
  for (const auto& [sku, item] : account.items) {
    const auto at = index++;
    if (at < page * limit || at >= (page + 1) * limit) continue;
    auto body = item.body;
    body["sku"] = sku;
    body["locale"] = item.locale;
    list.push_back(std::move(body));
  }
  const auto pages = (total + limit - 1) / limit;
  auto href = [&](long long p) {
    return pageHref(baseUrl, "/sell/inventory/v1/inventory_item",
                    "limit=" + std::to_string(limit) + "&offset=" + std::to_string(p));
  };
  Json answer = {{"href", href(page)}, {"limit", limit}, {"size", pages}, {"total", total}, {"inventoryItems", list}};
  if (page + 1 < pages) answer["next"] = href(page + 1);
  if (page > 0) answer["prev"] = href(page - 1);
  return Answer::json(200, answer);
}

// --- offers -------------------------------------------------------------------

Json Impl::offerJson(const Offer& offer) const {
  auto body = offer.details;
  body["offerId"] = offer.offerId;
  body["status"] = offer.status;
  if (!body.contains("listingDescription")) {
    const auto& account = accounts.at(offer.account);
    const auto item = account.items.find(offer.sku());
    if (item != account.items.end()) {
      const auto description = text(member(item->second.body, "product"), "description");
      if (!description.empty()) body["listingDescription"] = description;
    }
  }
  if (offer.status == "PUBLISHED") {
    body["listing"] = {{"listingId", offer.listingId},
                       {"listingStatus", offer.listingStatus},
                       {"soldQuantity", offer.soldQuantity},
                       {"listingOnHold", false}};
  }
  return body;
}

Offer& Impl::offerOf(const Call& call, const std::string& operationId) {
  const auto id = call.path.at("offerId");
  const auto found = offers.find(id);
  if (found == offers.end() || found->second.account != call.account) {
    refuse(404, operationId, 25713, {{"additionalInfo", "no offer " + id + " exists"}}, {{"offerId", id}});
  }
  return found->second;
}

void Impl::endListing(Offer& offer) {
  offer.listingStatus = "ENDED";
  if (const auto listing = listings.find(offer.listingId); listing != listings.end()) listing->second.status = "ENDED";
}

Answer Impl::createOffer(Call& call) {
  const std::string op = "createOffer";
  auto details = call.body;
  for (const auto* name : {"sku", "marketplaceId", "format"}) {
    if (text(details, name).empty()) {
      refuse(400, op, 25709, {{"fieldName", name}, {"additionalInfo", std::string("The ") + name + " is required."}},
             {{"fieldName", name}});
    }
  }
  const auto sku = text(details, "sku");
  checkSku(op, sku);
  auto& account = accountOf(call);
  const auto item = account.items.find(sku);
  if (item == account.items.end()) refuse(400, op, 25702, {{"skuValue", sku}}, {{"sku", sku}});
  // One offer per SKU, marketplace and format: the document lets a SKU have
  // an auction and a fixed-price offer at once, but not two of one format.
  for (const auto& [id, offer] : offers) {
    if (offer.account == account.keys.username && offer.sku() == sku &&
        offer.marketplaceId() == text(details, "marketplaceId") && offer.format() == text(details, "format")) {
      refuse(400, op, 25002, {{"additionalInfo", "Offer entity already exists."}}, {{"offerId", id}});
    }
  }
  checkOfferDetails(op, details);
  Offer offer;
  offer.account = account.keys.username;
  offer.offerId = std::to_string(nextOffer++);
  if (!details.contains("listingDescription")) {
    const auto description = text(member(item->second.body, "product"), "description");
    if (!description.empty()) details["listingDescription"] = description;
  }
  offer.details = details;
  const auto id = offer.offerId;
  offers.emplace(id, std::move(offer));
  auto answer = Answer::json(201, {{"offerId", id}});
  answer.headers.push_back({"Content-Language", call.request.get_header_value("Content-Language")});
  return answer;
}

Answer Impl::updateOffer(Call& call) {
  const std::string op = "updateOffer";
  auto& offer = offerOf(call, op);
  auto details = call.body;
  // The offer keeps its SKU, marketplace and format: updateOffer's schema has
  // no place for the first two.
  details["sku"] = offer.sku();
  details["marketplaceId"] = offer.marketplaceId();
  if (!details.contains("format")) details["format"] = offer.format();
  checkOfferDetails(op, details);
  const auto previous = offer.details;
  offer.details = details;
  if (offer.status == "PUBLISHED" && offer.listingStatus == "ACTIVE") {
    const auto problems = publishProblems(*this, accountOf(call), offer);
    if (!problems.empty()) {
      offer.details = previous;
      throw Refusal{400, problems, {}};
    }
  }
  return Answer::none(204);
}

Answer Impl::getOffers(Call& call) {
  const std::string op = "getOffers";
  const auto& request = call.request;
  const auto sku = request.get_param_value("sku");
  if (sku.empty()) {
    refuse(400, op, 25709, {{"fieldName", "sku"}, {"additionalInfo", "The sku query parameter is required."}},
           {{"fieldName", "sku"}});
  }
  const auto marketplace = request.get_param_value("marketplace_id");
  if (!marketplace.empty() && !Documents::get().inEnum("MarketplaceEnum", marketplace)) {
    refuse(400, op, 25709, {{"fieldName", "marketplace_id"}}, {{"fieldName", "marketplace_id"}});
  }
  const auto format = request.get_param_value("format");
  if (!format.empty() && !Documents::get().inEnum("FormatTypeEnum", format)) {
    refuse(400, op, 25709, {{"fieldName", "format"}}, {{"fieldName", "format"}});
  }
  const auto limit = wholeNumber(request, "limit").value_or(100);
  const auto page = wholeNumber(request, "offset").value_or(0);
  if (limit < 1 || page < 0) refuse(400, op, 25706, {{"additionalInfo", "limit is 1 or more, offset 0 or more"}});
  std::vector<const Offer*> found;
  for (const auto& [id, offer] : offers) {
    (void)id;
    if (offer.account != call.account || offer.sku() != sku) continue;
    if (!marketplace.empty() && offer.marketplaceId() != marketplace) continue;
    if (!format.empty() && offer.format() != format) continue;
    found.push_back(&offer);
  }
  if (found.empty()) {
    refuse(404, op, 25713, {{"additionalInfo", "there is no offer for the SKU " + sku}}, {{"sku", sku}});
  }
  Json list = Json::array();
  for (std::size_t i = 0; i < found.size(); ++i) {
    const auto at = static_cast<long long>(i);
    if (at >= page * limit && at < (page + 1) * limit) list.push_back(offerJson(*found[i]));
  }
  return Answer::json(200, {{"href", pageHref(baseUrl, "/sell/inventory/v1/offer",
                                              "sku=" + httplib::detail::encode_query_param(sku))},
                            {"limit", limit},
                            {"size", list.size()},
                            {"total", found.size()},
                            {"offers", list}});
}

Answer Impl::getOffer(Call& call) { return Answer::json(200, offerJson(offerOf(call, "getOffer"))); }

Answer Impl::publishOffer(Call& call) {
  auto& offer = offerOf(call, "publishOffer");
  const auto problems = publishProblems(*this, accountOf(call), offer);
  if (!problems.empty()) throw Refusal{400, problems, {}};
  // Publishing a live offer again revises its listing; anything else (a
  // first publish, a withdrawn or sold-out offer) starts a new listing.
  if (!(offer.status == "PUBLISHED" && offer.listingStatus == "ACTIVE")) {
    if (!offer.listingId.empty()) endListing(offer);
    offer.listingId = std::to_string(nextListing++);
    listings[offer.listingId] = {offer.listingId, offer.account, offer.offerId, "ACTIVE"};
    offer.status = "PUBLISHED";
    offer.listingStatus = "ACTIVE";
    offer.soldQuantity = 0;
  }
  return Answer::json(200, {{"listingId", offer.listingId}});
}

Answer Impl::withdrawOffer(Call& call) {
  auto& offer = offerOf(call, "withdrawOffer");
  if (offer.status != "PUBLISHED") {
    refuse(400, "withdrawOffer", 25713, {{"additionalInfo", "the offer is not published"}}, {{"offerId", offer.offerId}});
  }
  if (offer.listingStatus != "ACTIVE") {
    refuse(400, "withdrawOffer", 25713, {{"additionalInfo", "its listing " + offer.listingId + " has already ended"}},
           {{"offerId", offer.offerId}});
  }
  endListing(offer);
  offer.status = "UNPUBLISHED";
  return Answer::json(200, {{"listingId", offer.listingId}});
}

Answer Impl::bulkUpdatePriceQuantity(Call& call) {
  const std::string op = "bulkUpdatePriceQuantity";
  const auto& requests = member(call.body, "requests");
  if (!requests.is_array() || requests.empty() || requests.size() > 25) {
    refuse(400, op, 25002, {{"additionalInfo", "requests holds 1 to 25 updates."}}, {{"fieldName", "requests"}});
  }
  auto& account = accountOf(call);
  Json responses = Json::array();
  bool allGood = true;
  for (const auto& update : requests) {
    const auto sku = text(update, "sku");
    const auto item = account.items.find(sku);
    auto failed = [&](Json response, Json error) {
      response["statusCode"] = 400;
      response["errors"] = Json::array({std::move(error)});
      responses.push_back(std::move(response));
      allGood = false;
    };
    if (sku.empty() || item == account.items.end()) {
      failed({{"sku", sku}}, documentedError(op, 25702, {{"skuValue", sku}}, {{"sku", sku}}));
      continue;
    }
    const auto& ship = member(update, "shipToLocationAvailability");
    if (ship.is_object() && member(ship, "quantity").is_number_integer()) {
      if (ship["quantity"].get<long long>() < 0) {
        failed({{"sku", sku}}, documentedError(op, 25709, {{"fieldName", "quantity"}}, {{"fieldName", "quantity"}}));
        continue;
      }
      item->second.body["availability"]["shipToLocationAvailability"]["quantity"] = ship["quantity"];
      if (!member(update, "offers").is_array()) responses.push_back({{"statusCode", 200}, {"sku", sku}});
    }
    std::set<std::string> seen;
    for (const auto& change : member(update, "offers")) {
      const auto offerId = text(change, "offerId");
      Json response = {{"sku", sku}, {"offerId", offerId}};
      const auto found = offers.find(offerId);
      if (offerId.empty() || found == offers.end() || found->second.account != account.keys.username ||
          found->second.sku() != sku) {
        failed(response, documentedError(op, 25713, {{"additionalInfo", "no offer " + offerId + " of the SKU " + sku}},
                                         {{"offerId", offerId}}));
        continue;
      }
      if (!seen.insert(offerId).second) {
        failed(response, documentedError(op, 25002, {{"additionalInfo", "The offer " + offerId + " is named twice."}},
                                         {{"offerId", offerId}}));
        continue;
      }
      auto& offer = found->second;
      const auto& price = member(change, "price");
      const auto currency = currencyOfMarketplace(offer.marketplaceId());
      if (price.is_object()) {
        if (!isMoney(text(price, "value")) || text(price, "currency") != currency ||
            (offer.format() != "AUCTION" && cents(text(price, "value")) < kMinimumFixedPriceCents)) {
          failed(response, documentedError(op, 25709, {{"fieldName", "price"},
                                                       {"additionalInfo", "A price of at least 0.99 " + currency +
                                                                              ", such as \"19.99\"."}},
                                           {{"fieldName", "price"}}));
          continue;
        }
      }
      const auto& quantity = member(change, "availableQuantity");
      if (quantity.is_number_integer() && quantity.get<long long>() < 0) {
        failed(response, documentedError(op, 25709, {{"fieldName", "availableQuantity"}},
                                         {{"fieldName", "availableQuantity"}}));
        continue;
      }
      if (price.is_object()) offer.details["pricingSummary"]["price"] = {{"value", price["value"]}, {"currency", currency}};
      if (quantity.is_number_integer()) {
        offer.details["availableQuantity"] = quantity;
        if (quantity.get<long long>() == 0 && offer.status == "PUBLISHED" && offer.listingStatus == "ACTIVE") {
          endListing(offer);
        }
      }
      response["statusCode"] = 200;
      responses.push_back(std::move(response));
    }
  }
  return Answer::json(allGood ? 200 : 207, {{"responses", responses}});
}

// --- the listing page -------------------------------------------------------------

Answer Impl::listingPage(Call& call) {
  const auto id = call.path.at("listingId");
  const auto listing = listings.find(id);
  if (listing == listings.end()) {
    return Answer::html(404, "<!doctype html><html><head><title>Item not found | eBay</title></head><body>"
                             "<h1>We looked everywhere.</h1><p>Looks like this page doesn't exist.</p></body></html>");
  }
  const auto& offer = offers.at(listing->second.offerId);
  const auto& account = accounts.at(offer.account);
  std::string title;
  if (const auto item = account.items.find(offer.sku()); item != account.items.end()) {
    title = text(member(item->second.body, "product"), "title");
  }
  const auto& pricing = member(offer.details, "pricingSummary");
  const auto& price = member(pricing, offer.format() == "AUCTION" ? "auctionStartPrice" : "price");
  const bool current = offer.listingId == id;
  std::string status = listing->second.status == "ACTIVE" ? "Active" : "Ended";
  if (current && listing->second.status != "ACTIVE" && offer.soldQuantity > 0) status = "Sold";
  const auto page = "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + htmlEscape(title) +
                    " | eBay</title></head><body><h1 id=\"title\">" + htmlEscape(title) +
                    "</h1><p id=\"price\">" + htmlEscape(text(price, "currency") + " " + text(price, "value")) +
                    "</p><p id=\"status\">" + status + "</p><p id=\"seller\">" + htmlEscape(offer.account) +
                    "</p><p id=\"listing\">Item number: " + htmlEscape(id) + "</p></body></html>";
  return Answer::html(200, page);
}

}  // namespace pw::testing::ebay
