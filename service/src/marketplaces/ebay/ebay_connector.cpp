#include "marketplaces/ebay/ebay_connector.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>
#include <vector>

#include "marketplaces/ebay/ebay_mapping.h"
#include "marketplaces/ebay/ebay_scopes.h"
#include "marketplaces/http_client.h"
#include "records/time_text.h"

namespace pw::marketplaces::ebay {

namespace {

using Json = nlohmann::json;
using sync::AccountListing;
using sync::AccountListingsPage;
using sync::CategorySuggestion;
using sync::Connection;
using sync::Published;
using sync::RemoteError;
using sync::RemoteListing;
using sync::RemoteOrder;
using sync::RequiredSpecific;
using Kind = RemoteError::Kind;

constexpr std::string_view kMarketplaceId = "EBAY_US";
constexpr std::string_view kContentLanguage = "en-US";
// An access token lives two hours; one this close to its end is renewed
// first, so that a call (an upload of several photos) does not expire on
// its way.
constexpr Millis kRefreshMargin = 5 * 60 * 1000;
// Where Parcelwise puts the account's items when eBay has no location yet.
constexpr std::string_view kLocationKey = "PARCELWISE";
constexpr int kOrdersPerPage = 200;
constexpr Millis kClockSkew = 60 * 1000;
constexpr int kInventoryItemsPerPage = 25;
// More orders changed since one poll than this is not a seller's account;
// it is an answer that never ends.
constexpr int kMaxOrderPages = 500;

std::string scope_list() {
  std::string list;
  for (const auto scope : kScopes) {
    if (!list.empty()) list += ' ';
    list += scope;
  }
  return list;
}

// The hosts of one environment, or the one base that replaces them all.
struct Hosts {
  std::string auth;      // the consent page
  std::string api;       // most APIs and the token endpoint
  std::string identity;  // Commerce Identity
  std::string media;     // Commerce Media
  std::string item_pages;
};

enum class Host { Api, Identity, Media };

// One call to a REST API with the seller's token.
struct ApiCall {
  ApiCall(std::string method, Host host, std::string path, std::optional<Json> body = std::nullopt,
          bool content_language = false)
      : method(std::move(method)),
        host(host),
        path(std::move(path)),
        body(std::move(body)),
        content_language(content_language) {}

  std::string method;
  Host host;
  std::string path;  // with its query
  std::optional<Json> body;
  bool content_language;
  std::vector<FormPart> parts;
  std::chrono::milliseconds timeout = HttpRequest{}.timeout;
};

// What the account has on eBay that every offer names.
struct AccountSetup {
  std::string fulfillment_policy_id;
  std::string payment_policy_id;
  std::string return_policy_id;
  std::string merchant_location_key;
};

// One of a sku's offers, as getOffers answers it.
struct Offer {
  std::string id;
  std::string format;
  std::optional<OfferStatus> status;
  std::optional<ListingStatus> listing_status;
  std::string listing_id;
  Json details;
  bool live() const { return offer_is_live(status, listing_status); }
};

bool succeeded(long status) { return status >= 200 && status < 300; }

std::string string_member(const Json& object, const char* name) {
  if (!object.is_object()) return {};
  const auto it = object.find(name);
  if (it == object.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return it->dump();
  return {};
}

const Json& member(const Json& object, const char* name) {
  static const Json absent;
  if (!object.is_object()) return absent;
  const auto it = object.find(name);
  return it == object.end() ? absent : *it;
}

std::optional<std::int64_t> integer_member(const Json& object, const char* name) {
  const Json& value = member(object, name);
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) return static_cast<std::int64_t>(value.get<double>());
  return std::nullopt;
}

std::optional<double> amount_value(const Json& amount) {
  const Json& value = member(amount, "value");
  if (value.is_string()) return parse_money_value(value.get<std::string>());
  if (value.is_number()) return value.get<double>();
  return std::nullopt;
}

Json amount(double value, const std::string& currency) {
  return {{"value", money_value(value)}, {"currency", currency.empty() ? "USD" : currency}};
}

RemoteError unreadable_answer() {
  return {Kind::Transient, "eBay answered with something Parcelwise could not read; Parcelwise will try again"};
}

Json parse_body(const HttpResponse& response) {
  if (response.body.empty()) return Json::object();
  Json parsed = Json::parse(response.body, nullptr, false);
  if (parsed.is_discarded()) throw unreadable_answer();
  return parsed;
}

RemoteError unauthorized(const HttpResponse& response) {
  const std::string ebay = error_message(parse_errors(response.body));
  return {Kind::Unauthorized, "eBay no longer accepts this connection's authorization" +
                                  (ebay.empty() ? std::string() : " (" + ebay + ")") + "; connect eBay again"};
}

// The answer, when it succeeded; the failure it means otherwise.
HttpResponse expect_success(HttpResponse response) {
  if (succeeded(response.status)) return response;
  if (response.status == 401) throw unauthorized(response);
  throw remote_error(response.status, response.body, response.retry_after);
}

// Only what a seller's connection and eBay's answers may put into a path
// segment goes there; anything else is encoded.
std::string segment(std::string_view text) { return url_encode(text); }

std::string photo_filename(const std::string& content_type) {
  if (content_type == "image/jpeg") return "photo.jpg";
  if (content_type == "image/png") return "photo.png";
  if (content_type == "image/webp") return "photo.webp";
  if (content_type == "image/gif") return "photo.gif";
  if (content_type == "image/heic") return "photo.heic";
  if (content_type == "image/avif") return "photo.avif";
  return "photo";
}

// Whether an offer already holds every member of `wanted` with the same
// value: then updating it would only spend one of the listing's daily
// revisions. A wanted `false` matches a member eBay leaves out.
bool holds(const Json& actual, const Json& wanted) {
  if (wanted.is_object()) {
    if (!actual.is_object()) return false;
    for (const auto& [name, value] : wanted.items()) {
      const auto it = actual.find(name);
      if (it == actual.end()) {
        if (value.is_boolean() && !value.get<bool>()) continue;
        return false;
      }
      if (name == "value" && value.is_string() && it->is_string()) {
        if (parse_money_value(value.get<std::string>()) != parse_money_value(it->get<std::string>())) return false;
        continue;
      }
      if (!holds(*it, value)) return false;
    }
    return true;
  }
  return actual == wanted;
}

// A category id goes into a query; eBay's are whole numbers.
void check_category_id(const std::string& category_id) {
  const bool digits = !category_id.empty() && category_id.size() <= 12 &&
                      std::all_of(category_id.begin(), category_id.end(),
                                  [](unsigned char c) { return std::isdigit(c); });
  if (!digits) throw RemoteError(Kind::Refused, "\"" + category_id + "\" is not an eBay category");
}

Json read_setup(const Connection& connection) {
  if (connection.account_setup.empty()) return Json::object();
  Json setup = Json::parse(connection.account_setup, nullptr, false);
  return setup.is_object() ? setup : Json::object();
}

void write_setup(Connection& connection, const Json& setup) {
  connection.account_setup = setup.dump();
  connection.changed = true;
}

class EbayConnector final : public sync::Connector {
 public:
  explicit EbayConnector(std::optional<std::string> endpoint) : endpoint_(std::move(endpoint)) {
    if (endpoint_) {
      while (!endpoint_->empty() && endpoint_->back() == '/') endpoint_->pop_back();
    }
  }

  Marketplace marketplace() const override { return Marketplace::Ebay; }

  Capabilities capabilities() const override {
    Capabilities capabilities;
    capabilities.publish = true;
    capabilities.revise_price = true;
    capabilities.end = true;
    capabilities.poll_sales = true;
    capabilities.list_listings = true;
    capabilities.categories = true;
    return capabilities;
  }

  int default_poll_seconds() const override { return 30; }

  std::string consent_url(const Connection& connection, const std::string& state) const override {
    return hosts(connection).auth + "/oauth2/authorize?client_id=" + url_encode(connection.client_id) +
           "&redirect_uri=" + url_encode(connection.ru_name) + "&response_type=code&scope=" +
           url_encode(scope_list()) + "&state=" + url_encode(state);
  }

  void complete_consent(Connection& connection, const std::string& code, Millis now) override {
    check_keys(connection);
    if (code.empty()) throw RemoteError(Kind::Refused, "eBay's consent page gave no authorization code");
    const HttpResponse response = token_request(
        connection, {{"grant_type", "authorization_code"}, {"code", code}, {"redirect_uri", connection.ru_name}});
    if (!succeeded(response.status)) {
      const Kind kind = response.status == 400 || response.status == 401 ? Kind::Refused
                                                                          : kind_for_status(response.status);
      throw RemoteError(kind, oauth_error_message(response.body),
                        kind == Kind::Transient ? response.retry_after : std::nullopt);
    }
    const Json answer = parse_body(response);
    const std::string access_token = string_member(answer, "access_token");
    const std::string refresh_token = string_member(answer, "refresh_token");
    const auto expires_in = integer_member(answer, "expires_in");
    if (access_token.empty() || refresh_token.empty() || !expires_in) {
      throw RemoteError(Kind::Refused, "eBay's answer to the consent held no tokens; connect eBay again");
    }
    connection.access_token = access_token;
    connection.access_token_expires_at = now + *expires_in * 1000;
    connection.refresh_token = refresh_token;
    const auto refresh_expires_in = integer_member(answer, "refresh_token_expires_in");
    connection.refresh_token_expires_at = refresh_expires_in ? now + *refresh_expires_in * 1000 : 0;
    connection.changed = true;

    // The tokens are what the consent was for: an account name eBay cannot
    // give right now must not cost the seller a second consent.
    try {
      const Json user = parse_body(expect_success(send(
          connection, ApiCall{"GET", Host::Identity, "/commerce/identity/v1/user/", {}, false}, now)));
      const std::string username = string_member(user, "username");
      if (!username.empty()) connection.account_name = username;
    } catch (const RemoteError&) {
    }
  }

  Published publish(Connection& connection, const RemoteListing& listing, Millis now) override {
    if (!listing.category_id || listing.category_id->empty()) {
      throw RemoteError(Kind::Refused, "Choose an eBay category before publishing");
    }
    const AccountSetup setup = account_setup(connection, now);
    const OfferFormat format = offer_format(listing.format);

    // A retry after a lost answer finds the work done so far under the
    // listing's sku: a live offer is the answer itself, and anything else
    // is updated and published, never made a second time.
    const std::vector<Offer> offers = offers_for(connection, listing.sku, now);
    const Offer* existing = choose_offer(offers, format.format, listing.external_id);
    if (existing && existing->live() && !existing->listing_id.empty()) {
      return {existing->id, existing->listing_id, item_page(connection, existing->listing_id)};
    }

    put_inventory_item(connection, listing, image_urls(connection, listing, now), now);

    const Json details = offer_details(listing, setup, format);
    std::string offer_id;
    if (existing) {
      offer_id = existing->id;
      if (!holds(existing->details, details)) update_offer(connection, offer_id, details, now);
    } else {
      offer_id = create_offer(connection, listing, format, details, now);
    }
    const std::string listing_id = publish_offer(connection, offer_id, now);
    return {offer_id, listing_id, item_page(connection, listing_id)};
  }

  void revise_price(Connection& connection, const RemoteListing& listing, Millis now) override {
    const OfferFormat format = offer_format(listing.format);
    const std::vector<Offer> offers = offers_for(connection, listing.sku, now);
    const Offer* offer = choose_offer(offers, format.format, listing.external_id);
    if (!offer) throw RemoteError(Kind::Refused, "eBay has no offer for this listing; publish it on eBay first");

    if (format.auction()) {
      // bulkUpdatePriceQuantity sets a fixed price only; an auction's start
      // price is a member of its offer.
      const AccountSetup setup = account_setup(connection, now);
      update_offer(connection, offer->id, offer_details(listing, setup, format), now);
      return;
    }
    const Json body = {
        {"requests",
         Json::array({{{"sku", listing.sku},
                       {"offers", Json::array({{{"offerId", offer->id},
                                                {"price", amount(listing.price, listing.currency)}}})}}})}};
    const Json answer = parse_body(expect_success(send(
        connection,
        ApiCall{"POST", Host::Api, "/sell/inventory/v1/bulk_update_price_quantity", body, false}, now)));
    // A 200 or 207 carries each offer's own outcome.
    for (const Json& outcome : member(answer, "responses")) {
      const auto status = integer_member(outcome, "statusCode");
      if (!status || succeeded(*status)) continue;
      throw remote_error(static_cast<long>(*status), Json{{"errors", member(outcome, "errors")}}.dump(),
                         std::nullopt);
    }
  }

  void end(Connection& connection, const RemoteListing& listing, Millis now) override {
    const std::vector<Offer> offers = offers_for(connection, listing.sku, now);
    for (const Offer& offer : offers) {
      if (!offer.live()) continue;
      const HttpResponse response = send(
          connection,
          ApiCall{"POST", Host::Api, "/sell/inventory/v1/offer/" + segment(offer.id) + "/withdraw", {}, false},
          now);
      if (succeeded(response.status)) continue;
      // Ended meanwhile (sold, or by a lost answer of ours): what was asked.
      if (kind_for_status(response.status) == Kind::Refused && !still_live(connection, listing.sku, offer.id, now)) {
        continue;
      }
      expect_success(response);
    }
  }

  std::vector<RemoteOrder> sales_since(Connection& connection, Millis since, Millis now) override {
    // eBay refuses a start later than its own clock; a minute's overlap
    // keeps a clock a little ahead of eBay's from being refused, and the
    // core applies an order seen twice once.
    const std::string filter = "lastmodifieddate:[" + iso_timestamp(std::min(since, now - kClockSkew)) + "..]";
    std::vector<RemoteOrder> sales;
    std::int64_t offset = 0;
    for (int page = 0; page < kMaxOrderPages; ++page) {
      const std::string path = "/sell/fulfillment/v1/order?filter=" + url_encode(filter) +
                               "&limit=" + std::to_string(kOrdersPerPage) + "&offset=" + std::to_string(offset);
      const Json answer =
          parse_body(expect_success(send(connection, ApiCall{"GET", Host::Api, path, {}, false}, now)));
      const Json& orders = member(answer, "orders");
      if (!orders.is_array() || orders.empty()) break;
      for (const Json& order : orders) add_order_lines(order, sales);
      offset += static_cast<std::int64_t>(orders.size());
      const auto total = integer_member(answer, "total");
      if (total ? offset >= *total : !member(answer, "next").is_string()) break;
    }
    std::stable_sort(sales.begin(), sales.end(), [](const RemoteOrder& a, const RemoteOrder& b) {
      return a.last_modified_at < b.last_modified_at;
    });
    return sales;
  }

  AccountListingsPage account_listings(Connection& connection, const std::optional<std::string>& cursor,
                                       Millis now) override {
    std::string query = "limit=" + std::to_string(kInventoryItemsPerPage) + "&offset=0";
    if (cursor && !cursor->empty()) {
      const bool plain = std::all_of(cursor->begin(), cursor->end(), [](unsigned char c) {
        return std::isalnum(c) || c == '=' || c == '&' || c == '_' || c == '-' || c == '.' || c == '%';
      });
      if (!plain) throw RemoteError(Kind::Refused, "That page of eBay listings is not one this connection gave");
      query = *cursor;
    }
    const HttpResponse response =
        send(connection, ApiCall{"GET", Host::Api, "/sell/inventory/v1/inventory_item?" + query, {}, false},
             now);
    AccountListingsPage page;
    if (response.status == 404) return page;
    const Json answer = parse_body(expect_success(response));
    for (const Json& item : member(answer, "inventoryItems")) {
      AccountListing listing;
      listing.sku = string_member(item, "sku");
      const Json& product = member(item, "product");
      listing.title = string_member(product, "title");
      for (const Json& address : member(product, "imageUrls")) {
        if (address.is_string()) listing.photo_addresses.push_back(address.get<std::string>());
      }
      if (!listing.sku.empty()) {
        const std::vector<Offer> offers = offers_for(connection, listing.sku, now);
        const auto live = std::find_if(offers.begin(), offers.end(), [](const Offer& o) { return o.live(); });
        const Offer* offer = live != offers.end() ? &*live : (offers.empty() ? nullptr : &offers.front());
        if (offer) {
          listing.external_id = offer->id;
          listing.marketplace_listing_id = offer->listing_id;
          const Json& pricing = member(offer->details, "pricingSummary");
          auto price = amount_value(member(pricing, "price"));
          if (!price) price = amount_value(member(pricing, "auctionStartPrice"));
          listing.price = price.value_or(0);
          if (!offer->listing_id.empty()) listing.url = item_page(connection, offer->listing_id);
        }
      }
      page.listings.push_back(std::move(listing));
    }
    // eBay counts offset in pages here: its own address of the next page is
    // the only cursor that cannot drift from what it means.
    const std::string next = string_member(answer, "next");
    if (const std::size_t query_at = next.find('?'); query_at != std::string::npos && query_at + 1 < next.size()) {
      page.next_cursor = next.substr(query_at + 1);
    }
    return page;
  }

  std::vector<CategorySuggestion> suggest_categories(Connection& connection, const std::string& title,
                                                     Millis now) override {
    if (std::all_of(title.begin(), title.end(), [](unsigned char c) { return std::isspace(c); })) return {};
    const std::string tree = category_tree(connection, now);
    const HttpResponse response = expect_success(send(
        connection,
        ApiCall{"GET", Host::Api,
                "/commerce/taxonomy/v1/category_tree/" + segment(tree) + "/get_category_suggestions?q=" +
                    url_encode(title),
                {}, false},
        now));
    std::vector<CategorySuggestion> suggestions;
    const Json answer = parse_body(response);
    for (const Json& suggestion : member(answer, "categorySuggestions")) {
      const Json& category = member(suggestion, "category");
      CategorySuggestion entry{string_member(category, "categoryId"), string_member(category, "categoryName"), {}};
      if (entry.id.empty()) continue;
      // eBay lists the ancestors from the immediate parent up to the root.
      std::vector<std::string> names;
      for (const Json& ancestor : member(suggestion, "categoryTreeNodeAncestors")) {
        const std::string name = string_member(ancestor, "categoryName");
        const auto level = integer_member(ancestor, "categoryTreeNodeLevel");
        if (!name.empty() && !(level && *level == 0) && name != "Root") names.push_back(name);
      }
      std::reverse(names.begin(), names.end());
      names.push_back(entry.name);
      for (const std::string& name : names) entry.path += (entry.path.empty() ? "" : " > ") + name;
      suggestions.push_back(std::move(entry));
    }
    return suggestions;
  }

  std::vector<RequiredSpecific> required_specifics(Connection& connection, const std::string& category_id,
                                                   Millis now) override {
    check_category_id(category_id);
    const std::string tree = category_tree(connection, now);
    const HttpResponse response = expect_success(send(
        connection,
        ApiCall{"GET", Host::Api,
                "/commerce/taxonomy/v1/category_tree/" + segment(tree) +
                    "/get_item_aspects_for_category?category_id=" + url_encode(category_id),
                {}, false},
        now));
    std::vector<RequiredSpecific> specifics;
    const Json answer = parse_body(response);
    for (const Json& aspect : member(answer, "aspects")) {
      const Json& constraint = member(aspect, "aspectConstraint");
      const Json& required = member(constraint, "aspectRequired");
      if (!required.is_boolean() || !required.get<bool>()) continue;
      RequiredSpecific specific{string_member(aspect, "localizedAspectName"), {}};
      if (specific.name.empty()) continue;
      // eBay suggests values for free-text aspects too; only a closed list
      // is one the seller must choose from.
      if (string_member(constraint, "aspectMode") == "SELECTION_ONLY") {
        for (const Json& value : member(aspect, "aspectValues")) {
          const std::string text = string_member(value, "localizedValue");
          if (!text.empty()) specific.values.push_back(text);
        }
      }
      specifics.push_back(std::move(specific));
    }
    return specifics;
  }

 private:
  Hosts hosts(const Connection& connection) const {
    if (endpoint_) return {*endpoint_, *endpoint_, *endpoint_, *endpoint_, *endpoint_ + "/itm/"};
    if (connection.environment == "sandbox") {
      return {"https://auth.sandbox.ebay.com", "https://api.sandbox.ebay.com", "https://apiz.sandbox.ebay.com",
              "https://apim.sandbox.ebay.com", "https://sandbox.ebay.com/itm/"};
    }
    if (connection.environment == "production" || connection.environment.empty()) {
      return {"https://auth.ebay.com", "https://api.ebay.com", "https://apiz.ebay.com", "https://apim.ebay.com",
              "https://www.ebay.com/itm/"};
    }
    throw RemoteError(Kind::Refused,
                      "\"" + connection.environment + "\" is not an eBay environment: choose production or sandbox");
  }

  std::string item_page(const Connection& connection, const std::string& listing_id) const {
    return hosts(connection).item_pages + segment(listing_id);
  }

  static void check_keys(const Connection& connection) {
    if (connection.client_id.empty() || connection.client_secret.empty() || connection.ru_name.empty()) {
      throw RemoteError(Kind::Refused, "The eBay connection needs its client ID, client secret and RuName");
    }
  }

  // --- the wire

  HttpResponse exchange(const HttpRequest& request) const {
    HttpOutcome outcome = http_.send(request);
    if (auto* failure = std::get_if<TransportFailure>(&outcome)) {
      throw RemoteError(Kind::Transient, failure->timed_out
                                             ? "eBay did not answer in time; Parcelwise will try again"
                                             : "eBay could not be reached (" + failure->reason +
                                                   "); Parcelwise will try again");
    }
    return std::get<HttpResponse>(std::move(outcome));
  }

  HttpResponse token_request(const Connection& connection,
                             const std::vector<std::pair<std::string, std::string>>& fields) const {
    HttpRequest request;
    request.method = "POST";
    request.url = hosts(connection).api + "/identity/v1/oauth2/token";
    request.headers = {
        {"Authorization", "Basic " + base64(connection.client_id + ":" + connection.client_secret)},
        {"Content-Type", "application/x-www-form-urlencoded"},
        {"Accept", "application/json"},
    };
    request.body = form_encode(fields);
    return exchange(request);
  }

  void refresh(Connection& connection, Millis now) const {
    if (connection.refresh_token.empty()) {
      throw RemoteError(Kind::Unauthorized, "eBay is not connected: connect eBay again");
    }
    if (connection.refresh_token_expires_at > 0 && connection.refresh_token_expires_at <= now) {
      throw RemoteError(Kind::Unauthorized, "The eBay authorization has expired: connect eBay again");
    }
    check_keys(connection);
    const HttpResponse response = token_request(
        connection,
        {{"grant_type", "refresh_token"}, {"refresh_token", connection.refresh_token}, {"scope", scope_list()}});
    if (response.status == 400 || response.status == 401) {
      throw RemoteError(Kind::Unauthorized, "eBay refused to renew the authorization (" +
                                                oauth_error_message(response.body) + "); connect eBay again");
    }
    if (!succeeded(response.status)) {
      const Kind kind = kind_for_status(response.status);
      throw RemoteError(kind == Kind::Refused ? Kind::Unauthorized : kind,
                        "eBay could not renew the authorization (" + oauth_error_message(response.body) + ")",
                        kind == Kind::Transient ? response.retry_after : std::nullopt);
    }
    const Json answer = parse_body(response);
    const std::string access_token = string_member(answer, "access_token");
    const auto expires_in = integer_member(answer, "expires_in");
    if (access_token.empty() || !expires_in) throw unreadable_answer();
    connection.access_token = access_token;
    connection.access_token_expires_at = now + *expires_in * 1000;
    if (const std::string rotated = string_member(answer, "refresh_token"); !rotated.empty()) {
      connection.refresh_token = rotated;
      const auto refresh_expires_in = integer_member(answer, "refresh_token_expires_in");
      if (refresh_expires_in) connection.refresh_token_expires_at = now + *refresh_expires_in * 1000;
    }
    connection.changed = true;
  }

  // The answer to a call with the seller's token, whatever its status; a
  // token eBay no longer takes is renewed once and the call made once more.
  HttpResponse send(Connection& connection, const ApiCall& call, Millis now) const {
    bool refreshed = false;
    if (connection.access_token.empty() || connection.access_token_expires_at - now < kRefreshMargin) {
      refresh(connection, now);
      refreshed = true;
    }
    const Hosts base = hosts(connection);
    const std::string& host = call.host == Host::Identity ? base.identity
                              : call.host == Host::Media  ? base.media
                                                          : base.api;
    for (;;) {
      HttpRequest request;
      request.method = call.method;
      request.url = host + call.path;
      request.timeout = call.timeout;
      request.headers = {{"Authorization", "Bearer " + connection.access_token}, {"Accept", "application/json"}};
      if (call.content_language) request.headers.emplace_back("Content-Language", std::string(kContentLanguage));
      if (call.body) {
        request.headers.emplace_back("Content-Type", "application/json");
        request.body = call.body->dump();
      }
      request.parts = call.parts;
      HttpResponse response = exchange(request);
      if (response.status == 401 && !refreshed) {
        refresh(connection, now);
        refreshed = true;
        continue;
      }
      return response;
    }
  }

  Json get_json(Connection& connection, Host host, const std::string& path, Millis now) const {
    return parse_body(expect_success(send(connection, ApiCall{"GET", host, path, {}, false}, now)));
  }

  // --- what the account has once

  AccountSetup account_setup(Connection& connection, Millis now) const {
    Json setup = read_setup(connection);
    AccountSetup kept{string_member(setup, "fulfillmentPolicyId"), string_member(setup, "paymentPolicyId"),
                      string_member(setup, "returnPolicyId"), string_member(setup, "merchantLocationKey")};
    if (!kept.fulfillment_policy_id.empty() && !kept.payment_policy_id.empty() && !kept.return_policy_id.empty() &&
        !kept.merchant_location_key.empty()) {
      return kept;
    }
    if (kept.fulfillment_policy_id.empty() || kept.payment_policy_id.empty() || kept.return_policy_id.empty()) {
      const std::string marketplace = "?marketplace_id=" + std::string(kMarketplaceId);
      kept.fulfillment_policy_id = pick_policy(
          get_json(connection, Host::Api, "/sell/account/v1/fulfillment_policy" + marketplace, now),
          "fulfillmentPolicies", "fulfillmentPolicyId");
      kept.payment_policy_id =
          pick_policy(get_json(connection, Host::Api, "/sell/account/v1/payment_policy" + marketplace, now),
                      "paymentPolicies", "paymentPolicyId");
      kept.return_policy_id =
          pick_policy(get_json(connection, Host::Api, "/sell/account/v1/return_policy" + marketplace, now),
                      "returnPolicies", "returnPolicyId");
      std::vector<std::string> missing;
      if (kept.fulfillment_policy_id.empty()) missing.emplace_back("shipping");
      if (kept.payment_policy_id.empty()) missing.emplace_back("payment");
      if (kept.return_policy_id.empty()) missing.emplace_back("return");
      if (!missing.empty()) {
        std::string names;
        for (std::size_t i = 0; i < missing.size(); ++i) {
          names += (i == 0 ? "" : i + 1 == missing.size() ? " or " : ", ") + missing[i];
        }
        throw RemoteError(Kind::Refused, "Your eBay account has no " + names +
                                             " policy: create one in eBay's business policies "
                                             "(Account, Business policies), then publish again");
      }
      setup["fulfillmentPolicyId"] = kept.fulfillment_policy_id;
      setup["paymentPolicyId"] = kept.payment_policy_id;
      setup["returnPolicyId"] = kept.return_policy_id;
      write_setup(connection, setup);
    }
    if (kept.merchant_location_key.empty()) {
      kept.merchant_location_key = inventory_location(connection, setup, now);
      setup["merchantLocationKey"] = kept.merchant_location_key;
      write_setup(connection, setup);
    }
    return kept;
  }

  // The account's policy of one kind: the one eBay marks as its default
  // where there are several, else the first.
  static std::string pick_policy(const Json& answer, const char* list, const char* id) {
    std::string first;
    for (const Json& policy : member(answer, list)) {
      const std::string policy_id = string_member(policy, id);
      if (policy_id.empty()) continue;
      if (first.empty()) first = policy_id;
      for (const Json& type : member(policy, "categoryTypes")) {
        const Json& is_default = member(type, "default");
        if (is_default.is_boolean() && is_default.get<bool>()) return policy_id;
      }
    }
    return first;
  }

  std::string inventory_location(Connection& connection, const Json& setup, Millis now) const {
    const Json answer = get_json(connection, Host::Api, "/sell/inventory/v1/location?limit=100", now);
    std::string first;
    for (const Json& location : member(answer, "locations")) {
      const std::string key = string_member(location, "merchantLocationKey");
      if (key.empty()) continue;
      if (string_member(location, "merchantLocationStatus") != "DISABLED") return key;
      if (first.empty()) first = key;
    }
    if (!first.empty()) return first;

    const std::string postal_code = string_member(setup, "postalCode");
    std::string country = string_member(setup, "country");
    if (country.empty()) country = "US";
    if (postal_code.empty()) {
      throw RemoteError(Kind::Refused,
                        "eBay needs the place your items ship from: connect eBay again with a postal code, or "
                        "add an inventory location on eBay, then publish again");
    }
    const Json body = {{"location", {{"address", {{"postalCode", postal_code}, {"country", country}}}}},
                       {"locationTypes", Json::array({"WAREHOUSE"})},
                       {"merchantLocationStatus", "ENABLED"},
                       {"name", "Parcelwise"}};
    const HttpResponse response = send(
        connection,
        ApiCall{"POST", Host::Api, "/sell/inventory/v1/location/" + std::string(kLocationKey), body, false},
        now);
    // 409: made by an earlier attempt whose answer was lost.
    if (response.status != 409) {
      const auto errors = parse_errors(response.body);
      const bool exists = std::any_of(errors.begin(), errors.end(), [](const ErrorDetail& e) { return e.error_id == 25803; });
      if (!exists) expect_success(response);
    }
    return std::string(kLocationKey);
  }

  std::string category_tree(Connection& connection, Millis now) const {
    Json setup = read_setup(connection);
    std::string tree = string_member(setup, "categoryTreeId");
    if (!tree.empty()) return tree;
    tree = string_member(get_json(connection, Host::Api,
                                  "/commerce/taxonomy/v1/get_default_category_tree_id?marketplace_id=" +
                                      std::string(kMarketplaceId),
                                  now),
                         "categoryTreeId");
    if (tree.empty()) throw unreadable_answer();
    setup["categoryTreeId"] = tree;
    write_setup(connection, setup);
    return tree;
  }

  // A refusal that names a kept policy or location means the seller
  // changed them on eBay: read them again on the next attempt.
  [[noreturn]] void refuse_offer(Connection& connection, const HttpResponse& response) const {
    if (response.status != 401 && !succeeded(response.status)) {
      const auto errors = parse_errors(response.body);
      const bool policy = names_business_policy(errors);
      const bool location = names_inventory_location(errors);
      if (policy || location) {
        Json setup = read_setup(connection);
        if (policy) {
          setup.erase("fulfillmentPolicyId");
          setup.erase("paymentPolicyId");
          setup.erase("returnPolicyId");
        }
        if (location) setup.erase("merchantLocationKey");
        write_setup(connection, setup);
      }
    }
    expect_success(response);
    throw unreadable_answer();
  }

  // --- offers

  std::vector<Offer> offers_for(Connection& connection, const std::string& sku, Millis now) const {
    const HttpResponse response = send(
        connection,
        ApiCall{"GET", Host::Api,
                "/sell/inventory/v1/offer?sku=" + url_encode(sku) + "&marketplace_id=" + std::string(kMarketplaceId),
                {}, false},
        now);
    std::vector<Offer> offers;
    // eBay answers a sku without offers (or without an inventory item) as
    // not found rather than with an empty list.
    if (response.status == 404) return offers;
    if (response.status == 400) {
      const auto errors = parse_errors(response.body);
      if (std::any_of(errors.begin(), errors.end(),
                      [](const ErrorDetail& e) { return e.error_id == 25713 || e.error_id == 25702; })) {
        return offers;
      }
    }
    const Json answer = parse_body(expect_success(response));
    for (const Json& entry : member(answer, "offers")) {
      Offer offer;
      offer.id = string_member(entry, "offerId");
      if (offer.id.empty()) continue;
      const std::string marketplace = string_member(entry, "marketplaceId");
      if (!marketplace.empty() && marketplace != kMarketplaceId) continue;
      offer.format = string_member(entry, "format");
      if (offer.format.empty()) offer.format = "FIXED_PRICE";
      offer.status = parse_offer_status(string_member(entry, "status"));
      const Json& listing = member(entry, "listing");
      offer.listing_id = string_member(listing, "listingId");
      offer.listing_status = parse_listing_status(string_member(listing, "listingStatus"));
      offer.details = entry;
      offers.push_back(std::move(offer));
    }
    return offers;
  }

  // The sku's offer in this format: the one Parcelwise was told of, else a
  // live one, else any.
  static const Offer* choose_offer(const std::vector<Offer>& offers, std::string_view format,
                                   const std::optional<std::string>& external_id) {
    const Offer* chosen = nullptr;
    for (const Offer& offer : offers) {
      if (offer.format != format) continue;
      if (external_id && offer.id == *external_id) return &offer;
      if (!chosen || (offer.live() && !chosen->live())) chosen = &offer;
    }
    return chosen;
  }

  bool still_live(Connection& connection, const std::string& sku, const std::string& offer_id, Millis now) const {
    const std::vector<Offer> offers = offers_for(connection, sku, now);
    return std::any_of(offers.begin(), offers.end(),
                       [&](const Offer& offer) { return offer.id == offer_id && offer.live(); });
  }

  // The members of an offer that updateOffer takes (createOffer adds the
  // sku, marketplace and format).
  static Json offer_details(const RemoteListing& listing, const AccountSetup& setup, const OfferFormat& format) {
    Json policies = {{"fulfillmentPolicyId", setup.fulfillment_policy_id},
                     {"paymentPolicyId", setup.payment_policy_id},
                     {"returnPolicyId", setup.return_policy_id}};
    if (!format.auction()) policies["bestOfferTerms"] = {{"bestOfferEnabled", format.best_offer}};
    Json details = {{"categoryId", listing.category_id.value_or("")},
                    {"listingDescription", description(listing)},
                    {"listingDuration", format.duration},
                    {"listingPolicies", policies},
                    {"merchantLocationKey", setup.merchant_location_key}};
    if (format.auction()) {
      // eBay refuses availableQuantity on an auction offer: it sells one.
      details["pricingSummary"] = {{"auctionStartPrice", amount(listing.price, listing.currency)}};
    } else {
      details["availableQuantity"] = 1;
      details["pricingSummary"] = {{"price", amount(listing.price, listing.currency)}};
    }
    return details;
  }

  // eBay will not publish a listing without a description; the title is
  // what a seller who wrote none would say.
  static std::string description(const RemoteListing& listing) {
    const bool blank = std::all_of(listing.description.begin(), listing.description.end(),
                                   [](unsigned char c) { return std::isspace(c); });
    return blank ? listing.title : listing.description;
  }

  std::string create_offer(Connection& connection, const RemoteListing& listing, const OfferFormat& format,
                           const Json& details, Millis now) const {
    Json body = details;
    body["sku"] = listing.sku;
    body["marketplaceId"] = kMarketplaceId;
    body["format"] = format.format;
    const HttpResponse response =
        send(connection, ApiCall{"POST", Host::Api, "/sell/inventory/v1/offer", body, true}, now);
    if (succeeded(response.status)) {
      const std::string offer_id = string_member(parse_body(response), "offerId");
      if (offer_id.empty()) throw unreadable_answer();
      return offer_id;
    }
    // Made meanwhile (a lost answer, another instance): eBay names it.
    if (const auto existing = existing_offer_id(parse_errors(response.body))) {
      update_offer(connection, *existing, details, now);
      return *existing;
    }
    refuse_offer(connection, response);
  }

  void update_offer(Connection& connection, const std::string& offer_id, const Json& details, Millis now) const {
    const HttpResponse response = send(
        connection, ApiCall{"PUT", Host::Api, "/sell/inventory/v1/offer/" + segment(offer_id), details, true},
        now);
    if (!succeeded(response.status)) refuse_offer(connection, response);
  }

  std::string publish_offer(Connection& connection, const std::string& offer_id, Millis now) const {
    const HttpResponse response = send(
        connection,
        ApiCall{"POST", Host::Api, "/sell/inventory/v1/offer/" + segment(offer_id) + "/publish", {}, false},
        now);
    if (!succeeded(response.status)) refuse_offer(connection, response);
    const std::string listing_id = string_member(parse_body(response), "listingId");
    if (listing_id.empty()) throw unreadable_answer();
    return listing_id;
  }

  // --- the item

  std::vector<std::string> image_urls(Connection& connection, const RemoteListing& listing, Millis now) const {
    std::vector<std::string> urls;
    for (const sync::RemotePhoto& photo : listing.photos) {
      if (!photo.bytes.empty()) {
        urls.push_back(upload_photo(connection, photo, now));
      } else if (!photo.web_address.empty()) {
        urls.push_back(photo.web_address);
      }
    }
    return urls;
  }

  std::string upload_photo(Connection& connection, const sync::RemotePhoto& photo, Millis now) const {
    ApiCall call{"POST", Host::Media, "/commerce/media/v1_beta/image/create_image_from_file", {}, false};
    call.parts = {FormPart{"image", photo_filename(photo.content_type), photo.content_type, photo.bytes}};
    call.timeout = kUploadTimeout;
    const HttpResponse response = expect_success(send(connection, call, now));
    // The answer holds the picture's address; the Location header names
    // the image, whose address getImage gives.
    if (const std::string url = string_member(parse_body(response), "imageUrl"); !url.empty()) return url;
    const std::string location = response.header("Location").value_or("");
    const std::size_t at = location.rfind("/image/");
    std::string image_id = at == std::string::npos ? std::string() : location.substr(at + 7);
    image_id = image_id.substr(0, image_id.find_first_of("?#/"));
    if (image_id.empty()) throw unreadable_answer();
    const std::string url = string_member(
        get_json(connection, Host::Media, "/commerce/media/v1_beta/image/" + segment(image_id), now), "imageUrl");
    if (url.empty()) throw unreadable_answer();
    return url;
  }

  void put_inventory_item(Connection& connection, const RemoteListing& listing,
                          const std::vector<std::string>& image_urls, Millis now) const {
    Json aspects = Json::object();
    for (const sync::ItemSpecific& specific : listing.item_specifics) {
      if (specific.name.empty() || specific.value.empty()) continue;
      Json& values = aspects[specific.name];
      if (!values.is_array()) values = Json::array();
      values.push_back(specific.value);
    }
    Json product = {{"title", listing.title}, {"description", description(listing)}};
    if (!image_urls.empty()) product["imageUrls"] = image_urls;
    if (!aspects.empty()) product["aspects"] = aspects;
    const Json body = {{"availability", {{"shipToLocationAvailability", {{"quantity", 1}}}}},
                       {"condition", condition_code(listing.condition)},
                       {"product", product}};
    expect_success(send(
        connection,
        ApiCall{"PUT", Host::Api, "/sell/inventory/v1/inventory_item/" + segment(listing.sku), body, true},
        now));
  }

  // --- orders

  static void add_order_lines(const Json& order, std::vector<RemoteOrder>& sales) {
    const std::string order_id = string_member(order, "orderId");
    if (order_id.empty()) return;
    const Millis created = parse_iso_timestamp(string_member(order, "creationDate")).value_or(0);
    const Millis modified = parse_iso_timestamp(string_member(order, "lastModifiedDate")).value_or(created);
    const std::string buyer = string_member(member(order, "buyer"), "username");
    const bool cancelled = string_member(member(order, "cancelStatus"), "cancelState") == "CANCELED";
    const Json& lines = member(order, "lineItems");
    // The fee is the order's; it belongs to a line only when there is one.
    const std::optional<double> fee =
        lines.is_array() && lines.size() == 1 ? amount_value(member(order, "totalMarketplaceFee")) : std::nullopt;
    for (const Json& line : lines) {
      RemoteOrder sale;
      sale.order_id = order_id;
      sale.sku = string_member(line, "sku");
      sale.marketplace_listing_id = string_member(line, "legacyItemId");
      sale.price = amount_value(member(line, "lineItemCost")).value_or(0);
      sale.fees = fee;
      sale.buyer = buyer;
      sale.sold_at = created;
      sale.last_modified_at = modified;
      sale.cancelled = cancelled;
      sales.push_back(std::move(sale));
    }
  }

  std::optional<std::string> endpoint_;
  HttpClient http_;
};

}  // namespace

std::unique_ptr<sync::Connector> make_ebay_connector(std::optional<std::string> endpoint) {
  if (endpoint) check_marketplace_endpoint(*endpoint);
  return std::make_unique<EbayConnector>(std::move(endpoint));
}

}  // namespace pw::marketplaces::ebay
