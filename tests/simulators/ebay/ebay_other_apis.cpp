// Commerce Media (images), Commerce Taxonomy (categories and their item
// specifics), Sell Fulfillment (orders) and the control that sells a listing.

#include <algorithm>
#include <cctype>

#include "ebay_catalog.h"
#include "ebay_simulator_impl.h"

namespace pw::testing::ebay {
namespace {

bool startsWith(const std::string& bytes, const std::string& prefix) { return bytes.rfind(prefix, 0) == 0; }

// The image formats createImageFromFile's description lists, told by their
// first bytes (as EPS does: the part's own Content-Type is not trusted).
std::string imageType(const std::string& bytes) {
  if (startsWith(bytes, "\xFF\xD8\xFF")) return "image/jpeg";
  if (startsWith(bytes, "\x89PNG\r\n\x1A\n")) return "image/png";
  if (bytes.size() >= 12 && startsWith(bytes, "RIFF") && bytes.compare(8, 4, "WEBP") == 0) return "image/webp";
  if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) return "image/gif";
  if (startsWith(bytes, "BM")) return "image/bmp";
  if (startsWith(bytes, std::string("II*\0", 4)) || startsWith(bytes, std::string("MM\0*", 4))) return "image/tiff";
  if (bytes.size() >= 12 && bytes.compare(4, 4, "ftyp") == 0) {
    const auto brand = bytes.substr(8, 4);
    if (brand == "avif" || brand == "avis") return "image/avif";
    if (brand == "heic" || brand == "heix" || brand == "mif1") return "image/heic";
  }
  return {};
}

std::string idText(std::mt19937_64& random, std::size_t length) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  for (std::size_t i = 0; i < length; ++i) out += alphabet[random() % 62];
  return out;
}

}  // namespace

// --- Media ---------------------------------------------------------------------

Answer Impl::createImageFromFile(Call& call) {
  const std::string op = "createImageFromFile";
  const auto& request = call.request;
  if (!request.has_file("image")) {
    refuseCommon(2004, {{"reason", "The image must be sent in the multipart/form-data part named image"}});
  }
  const auto file = request.get_file_value("image");
  if (file.content.size() > options.maxImageBytes) refuse(400, op, 190201);
  const auto type = imageType(file.content);
  if (type.empty()) refuse(400, op, 190203);
  Image image;
  image.account = call.account;
  image.imageId = idText(random, 16);
  image.contentType = type;
  image.bytes = file.content;
  // An EPS image that no listing uses is kept for a while, then removed.
  image.expires = Clock::now() + std::chrono::hours(24 * 30);
  const auto id = image.imageId;
  const auto expires = isoTime(image.expires);
  images.emplace(id, std::move(image));
  auto answer = Answer::json(201, {{"imageUrl", baseUrl + "/images/" + id}, {"expirationDate", expires}});
  answer.headers.push_back({"Location", baseUrl + "/commerce/media/v1_beta/image/" + id});
  return answer;
}

Answer Impl::getImage(Call& call) {
  const auto id = call.path.at("image_id");
  const auto found = images.find(id);
  if (found == images.end() || found->second.account != call.account || Clock::now() >= found->second.expires) {
    refuse(404, "getImage", 190200);
  }
  return Answer::json(200, {{"imageUrl", baseUrl + "/images/" + id}, {"expirationDate", isoTime(found->second.expires)}});
}

Answer Impl::imageFile(Call& call) {
  const auto found = images.find(call.path.at("imageId"));
  if (found == images.end()) {
    auto answer = Answer::none(404);
    return answer;
  }
  Answer answer;
  answer.status = 200;
  answer.body = found->second.bytes;
  answer.contentType = found->second.contentType;
  return answer;
}

// --- Taxonomy ---------------------------------------------------------------------

Answer Impl::getDefaultCategoryTreeId(Call& call) {
  const std::string op = "getDefaultCategoryTreeId";
  const auto marketplace = call.request.get_param_value("marketplace_id");
  if (marketplace.empty()) refuse(400, op, 62002);
  if (!Documents::get().inEnum("MarketplaceEnum", marketplace)) refuse(400, op, 62003);
  // Only EBAY_US has the simulator's tree; US and Motors share tree 0 on eBay.
  if (marketplace != "EBAY_US" && marketplace != "EBAY_MOTORS") refuse(400, op, 62003);
  return Answer::json(200, {{"categoryTreeId", kCategoryTreeId}, {"categoryTreeVersion", kCategoryTreeVersion}});
}

Answer Impl::getCategorySuggestions(Call& call) {
  const std::string op = "getCategorySuggestions";
  if (call.path.at("category_tree_id") != kCategoryTreeId) refuse(400, op, 62004);
  const auto query = call.request.get_param_value("q");
  if (query.empty()) refuse(400, op, 62007);
  Json suggestions = Json::array();
  for (const auto& suggestion : suggestCategories(query)) {
    const auto& category = *suggestion.category;
    Json ancestry = Json::array();
    for (const auto* parent : ancestors(category)) {
      ancestry.push_back({{"categoryId", parent->id},
                          {"categoryName", parent->name},
                          {"categoryTreeNodeLevel", categoryLevel(*parent)},
                          {"categorySubtreeNodeHref", baseUrl + "/commerce/taxonomy/v1/category_tree/" +
                                                          kCategoryTreeId + "/get_category_subtree?category_id=" +
                                                          parent->id}});
    }
    suggestions.push_back({{"category", {{"categoryId", category.id}, {"categoryName", category.name}}},
                           {"categoryTreeNodeAncestors", ancestry},
                           {"categoryTreeNodeLevel", categoryLevel(category)}});
  }
  return Answer::json(200, {{"categorySuggestions", suggestions},
                            {"categoryTreeId", kCategoryTreeId},
                            {"categoryTreeVersion", kCategoryTreeVersion}});
}

Answer Impl::getItemAspectsForCategory(Call& call) {
  const std::string op = "getItemAspectsForCategory";
  if (call.path.at("category_tree_id") != kCategoryTreeId) refuse(400, op, 62004);
  const auto categoryId = call.request.get_param_value("category_id");
  if (categoryId.empty()) refuse(400, op, 62006);
  if (categoryId == "0") refuse(400, op, 62008);
  const auto* category = findCategory(categoryId);
  if (!category) refuse(400, op, 62005);
  if (!category->leaf) refuse(400, op, 62009);
  Json aspects = Json::array();
  for (const auto& aspect : category->aspects) {
    Json entry = {{"localizedAspectName", aspect.name},
                  {"aspectConstraint",
                   {{"aspectDataType", "STRING"},
                    {"itemToAspectCardinality", "SINGLE"},
                    {"aspectMode", aspect.mode},
                    {"aspectRequired", aspect.required},
                    {"aspectUsage", aspect.usage},
                    {"aspectEnabledForVariations", false},
                    {"aspectMaxLength", 65}}}};
    if (!aspect.values.empty()) {
      entry["aspectValues"] = Json::array();
      for (const auto& value : aspect.values) entry["aspectValues"].push_back({{"localizedValue", value}});
    }
    aspects.push_back(std::move(entry));
  }
  return Answer::json(200, {{"aspects", aspects}});
}

// --- Fulfillment ------------------------------------------------------------------

namespace {

struct OrderFilter {
  std::string field;  // "creationDate" or "lastModifiedDate"; empty: every order
  std::optional<Clock::time_point> from;
  std::optional<Clock::time_point> to;
  std::set<std::string> fulfillment;  // orderfulfillmentstatus values; empty: any
};

// getOrders' filter as its document describes it: comma-separated criteria,
// dates as [from..] or [from..to] in ISO 8601 UTC, creationdate winning over
// lastmodifieddate, orderfulfillmentstatus as {A|B}.
OrderFilter parseFilter(const std::string& text) {
  const std::string op = "getOrders";
  OrderFilter filter;
  std::optional<OrderFilter> created;
  std::optional<OrderFilter> modified;
  std::vector<std::string> criteria;
  std::string current;
  int depth = 0;
  for (const char ch : text) {
    if (ch == '[' || ch == '{') ++depth;
    if (ch == ']' || ch == '}') --depth;
    if (ch == ',' && depth == 0) {
      criteria.push_back(current);
      current.clear();
    } else {
      current += ch;
    }
  }
  if (!current.empty()) criteria.push_back(current);
  for (const auto& criterion : criteria) {
    const auto colon = criterion.find(':');
    const auto name = criterion.substr(0, colon);
    const auto value = colon == std::string::npos ? std::string{} : criterion.substr(colon + 1);
    if (name == "creationdate" || name == "lastmodifieddate") {
      if (value.size() < 4 || value.front() != '[' || value.back() != ']') {
        refuse(400, op, 30800, {{"fieldvalue", value}, {"fieldname", name}}, {{"filter", name}});
      }
      const auto inner = value.substr(1, value.size() - 2);
      const auto dots = inner.find("..");
      if (dots == std::string::npos) refuse(400, op, 30810, {}, {{"filter", name}});
      const auto fromText = inner.substr(0, dots);
      const auto toText = inner.substr(dots + 2);
      if (fromText.empty()) refuse(400, op, 30820, {}, {{"filter", name}});
      OrderFilter range;
      range.field = name == "creationdate" ? "creationDate" : "lastModifiedDate";
      range.from = parseIsoTime(fromText);
      if (!range.from) refuse(400, op, 30810, {}, {{"filter", name}});
      if (!toText.empty()) {
        range.to = parseIsoTime(toText);
        if (!range.to) refuse(400, op, 30810, {}, {{"filter", name}});
        if (*range.to < *range.from) refuse(400, op, 30840, {}, {{"filter", name}});
      }
      const auto now = Clock::now();
      if (*range.from > now || (range.to && *range.to > now + std::chrono::minutes(1))) {
        refuse(400, op, 30850, {}, {{"filter", name}});
      }
      (name == "creationdate" ? created : modified) = range;
    } else if (name == "orderfulfillmentstatus") {
      if (value.size() < 3 || value.front() != '{' || value.back() != '}') {
        refuse(400, op, 30800, {{"fieldvalue", value}, {"fieldname", name}}, {{"filter", name}});
      }
      std::string part;
      for (const char ch : value.substr(1, value.size() - 2) + "|") {
        if (ch == '|') {
          if (part != "NOT_STARTED" && part != "IN_PROGRESS" && part != "FULFILLED") {
            refuse(400, op, 30800, {{"fieldvalue", value}, {"fieldname", name}}, {{"filter", name}});
          }
          filter.fulfillment.insert(part);
          part.clear();
        } else {
          part += ch;
        }
      }
    } else {
      refuse(400, op, 30700, {{"fieldname", name}}, {{"filter", name}});
    }
  }
  const auto& range = created ? created : modified;
  if (range) {
    filter.field = range->field;
    filter.from = range->from;
    filter.to = range->to;
  }
  return filter;
}

}  // namespace

Answer Impl::getOrders(Call& call) {
  const std::string op = "getOrders";
  const auto& request = call.request;
  long long limit = 50;
  long long offset = 0;
  if (request.has_param("limit")) {
    const auto value = request.get_param_value("limit");
    if (value.empty() || value.size() > 9 || !std::all_of(value.begin(), value.end(), ::isdigit) ||
        std::stoll(value) < 1 || std::stoll(value) > 200) {
      refuse(400, op, 31100, {{"limitvalue", value}}, {{"limit", value}});
    }
    limit = std::stoll(value);
  }
  if (request.has_param("offset")) {
    const auto value = request.get_param_value("offset");
    if (value.empty() || value.size() > 9 || !std::all_of(value.begin(), value.end(), ::isdigit)) {
      refuse(400, op, 31000, {{"offsetvalue", value}}, {{"offset", value}});
    }
    offset = std::stoll(value);
  }
  std::vector<const Order*> chosen;
  if (request.has_param("orderIds")) {
    // With orderIds the other parameters are ignored.
    std::vector<std::string> ids;
    std::string id;
    for (const char ch : request.get_param_value("orderIds") + ",") {
      if (ch == ',') {
        if (!id.empty()) ids.push_back(id);
        id.clear();
      } else if (ch != ' ') {
        id += ch;
      }
    }
    if (ids.size() > 50) refuse(400, op, 30900);
    for (const auto& order : orders) {
      if (order.account == call.account &&
          std::find(ids.begin(), ids.end(), order.body.value("orderId", "")) != ids.end()) {
        chosen.push_back(&order);
      }
    }
    limit = static_cast<long long>(std::max<std::size_t>(chosen.size(), 1));
    offset = 0;
  } else {
    const auto filter = parseFilter(request.get_param_value("filter"));
    for (const auto& order : orders) {
      if (order.account != call.account) continue;
      const auto at = filter.field == "creationDate" ? order.created : order.lastModified;
      if (filter.from && at < *filter.from) continue;
      if (filter.to && at > *filter.to) continue;
      if (!filter.fulfillment.empty() && filter.fulfillment.count(order.body.value("orderFulfillmentStatus", "")) == 0) {
        continue;
      }
      chosen.push_back(&order);
    }
  }
  // Newest first, as the orders page of a seller lists them.
  std::stable_sort(chosen.begin(), chosen.end(), [](const Order* a, const Order* b) { return a->created > b->created; });
  Json list = Json::array();
  for (long long i = offset; i < static_cast<long long>(chosen.size()) && i < offset + limit; ++i) {
    list.push_back(chosen[static_cast<std::size_t>(i)]->body);
  }
  auto href = [&](long long at) {
    std::string query;
    if (request.has_param("filter")) {
      query += "filter=" + httplib::detail::encode_query_param(request.get_param_value("filter")) + "&";
    }
    return baseUrl + "/sell/fulfillment/v1/order?" + query + "limit=" + std::to_string(limit) +
           "&offset=" + std::to_string(at);
  };
  Json answer = {{"href", href(offset)},
                 {"total", chosen.size()},
                 {"limit", limit},
                 {"offset", offset},
                 {"orders", list},
                 {"warnings", Json::array()}};
  if (offset + limit < static_cast<long long>(chosen.size())) answer["next"] = href(offset + limit);
  if (offset > 0) answer["prev"] = href(std::max<long long>(0, offset - limit));
  return Answer::json(200, answer);
}

Answer Impl::getOrder(Call& call) {
  const auto id = call.path.at("orderId");
  for (const auto& order : orders) {
    if (order.account == call.account && order.body.value("orderId", "") == id) return Answer::json(200, order.body);
  }
  refuse(404, "getOrder", 32100, {{"orderId", id}}, {{"orderId", id}});
}

// --- a sale -------------------------------------------------------------------------

EbayCreatedOrder Impl::createOrderLocked(const EbayOrderRequest& request) {
  Offer* offer = nullptr;
  if (!request.listingId.empty()) {
    const auto listing = listings.find(request.listingId);
    if (listing == listings.end()) throw EbaySimulatorError("no listing " + request.listingId);
    offer = &offers.at(listing->second.offerId);
    if (offer->listingId != request.listingId || offer->listingStatus != "ACTIVE") {
      throw EbaySimulatorError("the listing " + request.listingId + " has ended");
    }
  } else if (!request.sku.empty()) {
    std::vector<Offer*> live;
    for (auto& [id, o] : offers) {
      (void)id;
      if (o.sku() != request.sku || o.status != "PUBLISHED" || o.listingStatus != "ACTIVE") continue;
      if (!request.accountUsername.empty() && o.account != request.accountUsername) continue;
      live.push_back(&o);
    }
    if (live.empty()) throw EbaySimulatorError("no live listing has the SKU " + request.sku);
    if (live.size() > 1) {
      throw EbaySimulatorError("several live listings have the SKU " + request.sku + ": name the listingId");
    }
    offer = live.front();
  } else {
    throw EbaySimulatorError("an order names a sku or a listingId");
  }
  if (request.buyer.empty()) throw EbaySimulatorError("an order needs a buyer");

  auto& account = accounts.at(offer->account);
  auto& item = account.items.at(offer->sku());
  const bool auction = offer->format() == "AUCTION";
  const auto& pricing = offer->details["pricingSummary"];
  const auto& listedPrice = pricing[auction ? "auctionStartPrice" : "price"];
  const auto currency = listedPrice.value("currency", "USD");
  const auto price = request.price.value_or(listedPrice.value("value", ""));
  if (!isMoney(price)) throw EbaySimulatorError("the price must be a value such as \"19.99\"");

  // The unit sold leaves both the offer's quantity and the item's.
  auto& ship = item.body["availability"]["shipToLocationAvailability"];
  int remaining = 0;
  if (offer->details.contains("availableQuantity") && offer->details["availableQuantity"].is_number_integer()) {
    remaining = offer->details["availableQuantity"].get<int>() - 1;
    offer->details["availableQuantity"] = remaining;
    if (ship.contains("quantity") && ship["quantity"].is_number_integer()) {
      ship["quantity"] = std::max(0, ship["quantity"].get<int>() - 1);
    }
  } else {
    remaining = ship.value("quantity", 1) - 1;
    ship["quantity"] = std::max(0, remaining);
  }
  ++offer->soldQuantity;
  const auto listingId = offer->listingId;
  if (remaining <= 0 || auction) endListing(*offer);

  const auto n = nextOrder++;
  char orderId[32];
  std::snprintf(orderId, sizeof orderId, "%02llu-%05llu-%05llu", static_cast<unsigned long long>(10 + (n / 100000) % 90),
                static_cast<unsigned long long>(n % 100000), static_cast<unsigned long long>((n * 7919 + 12345) % 100000));
  const auto lineItemId = std::to_string(10000000000000ULL + n * 37);
  const auto now = Clock::now();
  const auto amount = cents(price);
  // The final value fee eBay keeps on most categories: 13.25 % of the sale
  // plus 0.30 an order.
  const auto fee = (amount * 1325 + 5000) / 10000 + 30;
  const Json money = {{"value", moneyText(amount)}, {"currency", currency}};
  Json body = {
      {"orderId", orderId},
      {"legacyOrderId", listingId + "-" + lineItemId},
      {"creationDate", isoTime(now)},
      {"lastModifiedDate", isoTime(now)},
      {"orderFulfillmentStatus", "NOT_STARTED"},
      {"orderPaymentStatus", "PAID"},
      {"sellerId", account.keys.username},
      {"buyer", {{"username", request.buyer}}},
      {"pricingSummary",
       {{"priceSubtotal", money}, {"deliveryCost", {{"value", "0.00"}, {"currency", currency}}}, {"total", money}}},
      {"cancelStatus", {{"cancelState", "NONE_REQUESTED"}, {"cancelRequests", Json::array()}}},
      {"paymentSummary", {{"totalDueSeller", {{"value", moneyText(amount - fee)}, {"currency", currency}}}}},
      {"totalFeeBasisAmount", money},
      {"totalMarketplaceFee", {{"value", moneyText(fee)}, {"currency", currency}}},
      {"salesRecordReference", std::to_string(1000 + n)},
      {"lineItems",
       Json::array({{{"lineItemId", lineItemId},
                     {"legacyItemId", listingId},
                     {"sku", offer->sku()},
                     {"title", item.body["product"].value("title", "")},
                     {"quantity", 1},
                     {"lineItemCost", money},
                     {"total", money},
                     {"soldFormat", auction ? "AUCTION" : "FIXED_PRICE"},
                     {"listingMarketplaceId", offer->marketplaceId()},
                     {"purchaseMarketplaceId", offer->marketplaceId()},
                     {"lineItemFulfillmentStatus", "NOT_STARTED"},
                     {"appliedPromotions", Json::array()},
                     {"taxes", Json::array()},
                     {"refunds", Json::array()}}})}};
  orders.push_back({offer->account, listingId, offer->sku(), body, now, now});
  return {orderId, lineItemId, listingId};
}

}  // namespace pw::testing::ebay
