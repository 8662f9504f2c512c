// The eBay simulator the connector's suites run against: that it refuses
// what eBay refuses (with eBay's error ids and the member or header at
// fault), that its OAuth behaves as eBay's guide says, and that its faults do
// what a suite relies on (a lost answer is still applied, a 429 carries
// Retry-After). A connector test that passes against it only means something
// if these hold.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ebay_simulator.h"
#include "marketplaces/ebay/ebay_scopes.h"

namespace {

using nlohmann::json;
using pw::testing::EbayFault;
using pw::testing::EbayFaultKind;
using pw::testing::EbaySellerAccount;
using pw::testing::EbaySimulator;
using pw::testing::EbaySimulatorOptions;

constexpr const char* kInventory = "/sell/inventory/v1";

struct Reply {
  int status = 0;  // 0: no answer came
  json body;
  httplib::Headers headers;
  std::string text;

  std::string header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string{} : found->second;
  }
  // The errorIds of eBay's errors body, in order.
  std::vector<int> errorIds() const {
    std::vector<int> ids;
    if (body.is_object() && body.contains("errors")) {
      for (const auto& e : body["errors"]) ids.push_back(e.value("errorId", 0));
    }
    return ids;
  }
  // Every error's message, longMessage and parameters, for "does it name X".
  std::string errorText() const { return body.is_object() && body.contains("errors") ? body["errors"].dump() : ""; }
};

Reply reply(const httplib::Result& result) {
  Reply r;
  if (!result) return r;
  r.status = result->status;
  r.headers = result->headers;
  r.text = result->body;
  if (!result->body.empty() && result->get_header_value("Content-Type").find("json") != std::string::npos) {
    r.body = json::parse(result->body, nullptr, false);
  }
  return r;
}

std::string basic(const std::string& id, const std::string& secret) {
  return httplib::make_basic_authentication_header(id, secret).second;
}

// A query value of a Location header. httplib's client hands the header over
// URL-decoded already, so it is split as it is, not decoded a second time
// (which would turn the '+' of a code into a space).
std::string queryValue(const std::string& location, const std::string& name) {
  auto query = location.substr(location.find('?') + 1) + "&";
  for (std::size_t at = 0, end; (end = query.find('&', at)) != std::string::npos; at = end + 1) {
    const auto pair = query.substr(at, end - at);
    if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
  }
  return {};
}

std::string consentUrl(const EbaySellerAccount& account, const std::string& scopes, const std::string& state) {
  return "/oauth2/authorize?client_id=" + httplib::detail::encode_query_param(account.clientId) +
         "&redirect_uri=" + httplib::detail::encode_query_param(account.ruName) +
         "&response_type=code&scope=" + httplib::detail::encode_query_param(scopes) +
         "&state=" + httplib::detail::encode_query_param(state);
}

Reply exchange(httplib::Client& client, const EbaySellerAccount& account, const std::string& form) {
  return reply(client.Post("/identity/v1/oauth2/token", {{"Authorization", basic(account.clientId, account.clientSecret)}},
                           form, "application/x-www-form-urlencoded"));
}

std::string codeForm(const std::string& code, const std::string& ruName) {
  return "grant_type=authorization_code&code=" + httplib::detail::encode_query_param(code) +
         "&redirect_uri=" + httplib::detail::encode_query_param(ruName);
}

// A seller's tokens, got as the connector gets them: consent page, accept
// URL, code exchange.
json consentAndExchange(httplib::Client& client, const EbaySellerAccount& account,
                        const std::string& scopes = EbaySimulator::connectorScopes()) {
  const auto consent = reply(client.Get(consentUrl(account, scopes, "s1")));
  EXPECT_EQ(consent.status, 302);
  const auto code = queryValue(consent.header("Location"), "code");
  const auto tokens = exchange(client, account, codeForm(code, account.ruName));
  EXPECT_EQ(tokens.status, 200) << tokens.text;
  return tokens.body;
}

json phoneItem() {
  return {{"availability", {{"shipToLocationAvailability", {{"quantity", 1}}}}},
          {"condition", "USED_EXCELLENT"},
          {"product",
           {{"title", "Apple iPhone 13 128GB Midnight Unlocked"},
            {"description", "Light scratches on the frame; battery at 91%."},
            {"imageUrls", {"https://i.example.com/phone.jpg"}},
            {"aspects", {{"Brand", {"Apple"}}, {"Model", {"Apple iPhone 13"}}}}}}};
}

json offerFor(const std::string& sku, const std::string& categoryId = "9355") {
  const auto account = EbaySellerAccount::sample();
  return {{"sku", sku},
          {"marketplaceId", "EBAY_US"},
          {"format", "FIXED_PRICE"},
          {"availableQuantity", 1},
          {"categoryId", categoryId},
          {"listingDescription", "Light scratches on the frame."},
          {"listingDuration", "GTC"},
          {"listingPolicies",
           {{"fulfillmentPolicyId", account.fulfillmentPolicies[0].id},
            {"paymentPolicyId", account.paymentPolicies[0].id},
            {"returnPolicyId", account.returnPolicies[0].id}}},
          {"pricingSummary", {{"price", {{"value", "199.00"}, {"currency", "USD"}}}}},
          {"merchantLocationKey", "pw-home"}};
}

// A running simulator, a client for it and the default seller's user token.
class EbaySimulatorTest : public ::testing::Test {
 protected:
  explicit EbaySimulatorTest(EbaySimulatorOptions options = {}) : sim(std::move(options)), client(sim.baseUrl()) {
    client.set_read_timeout(5, 0);
  }

  void SetUp() override { token = consentAndExchange(client, seller).value("access_token", ""); }

  httplib::Headers auth(httplib::Headers extra = {}) const {
    extra.emplace("Authorization", "Bearer " + token);
    return extra;
  }
  httplib::Headers withLanguage() const { return auth({{"Content-Language", "en-US"}}); }

  Reply get(const std::string& path) { return reply(client.Get(path, auth())); }
  Reply send(const std::string& method, const std::string& path, const json& body, const httplib::Headers& headers) {
    const auto text = body.is_null() ? std::string{} : body.dump();
    if (method == "PUT") return reply(client.Put(path, headers, text, "application/json"));
    return reply(client.Post(path, headers, text, "application/json"));
  }
  Reply putItem(const std::string& sku, const json& item) {
    return send("PUT", std::string(kInventory) + "/inventory_item/" + sku, item, withLanguage());
  }
  Reply createOffer(const json& offer) { return send("POST", std::string(kInventory) + "/offer", offer, withLanguage()); }
  Reply publish(const std::string& offerId) {
    return send("POST", std::string(kInventory) + "/offer/" + offerId + "/publish", nullptr, auth());
  }
  void createLocation() {
    const auto r = send("POST", std::string(kInventory) + "/location/pw-home",
                        {{"location", {{"address", {{"postalCode", "95125"}, {"country", "US"}}}}},
                         {"locationTypes", {"WAREHOUSE"}},
                         {"merchantLocationStatus", "ENABLED"},
                         {"name", "Home"}},
                        auth());
    ASSERT_EQ(r.status, 204) << r.text;
  }
  // An item, its offer and its live listing; answers {offerId, listingId}.
  std::pair<std::string, std::string> publishedPhone(const std::string& sku) {
    createLocationOnce();
    EXPECT_EQ(putItem(sku, phoneItem()).status, 204);
    const auto offer = createOffer(offerFor(sku));
    EXPECT_EQ(offer.status, 201) << offer.text;
    const auto offerId = offer.body.value("offerId", "");
    const auto published = publish(offerId);
    EXPECT_EQ(published.status, 200) << published.text;
    return {offerId, published.body.value("listingId", "")};
  }
  void createLocationOnce() {
    if (!locationCreated) createLocation();
    locationCreated = true;
  }

  EbaySimulator sim;
  httplib::Client client;
  EbaySellerAccount seller = EbaySellerAccount::sample();
  std::string token;
  bool locationCreated = false;
};

// --- OAuth ---------------------------------------------------------------------

using EbaySimulatorOAuth = EbaySimulatorTest;

TEST_F(EbaySimulatorOAuth, ConsentLandsOnTheAcceptPageWithACodeGoodForOneExchange) {
  const auto consent = reply(client.Get(consentUrl(seller, EbaySimulator::connectorScopes(), "state-42")));
  ASSERT_EQ(consent.status, 302);
  const auto location = consent.header("Location");
  EXPECT_EQ(location.rfind(sim.baseUrl() + "/consent/accepted?", 0), 0u) << location;
  EXPECT_EQ(queryValue(location, "state"), "state-42");
  EXPECT_EQ(queryValue(location, "expires_in"), "299");
  const auto code = queryValue(location, "code");
  // eBay's codes hold characters a URL must carry encoded.
  EXPECT_NE(code.find_first_of("^#"), std::string::npos);
  EXPECT_EQ(reply(client.Get(location.substr(sim.baseUrl().size()))).status, 200);

  const auto tokens = exchange(client, seller, codeForm(code, seller.ruName));
  ASSERT_EQ(tokens.status, 200) << tokens.text;
  EXPECT_EQ(tokens.body.value("token_type", ""), "User Access Token");
  EXPECT_EQ(tokens.body.value("expires_in", 0), 7200);
  EXPECT_FALSE(tokens.body.value("refresh_token", "").empty());
  EXPECT_EQ(tokens.body.value("refresh_token_expires_in", 0), 47304000);

  const auto again = exchange(client, seller, codeForm(code, seller.ruName));
  EXPECT_EQ(again.status, 400);
  EXPECT_EQ(again.body.value("error", ""), "invalid_grant");

  const auto user = reply(client.Get("/commerce/identity/v1/user/",
                                     {{"Authorization", "Bearer " + tokens.body.value("access_token", "")}}));
  ASSERT_EQ(user.status, 200) << user.text;
  EXPECT_EQ(user.body.value("username", ""), seller.username);
}

TEST_F(EbaySimulatorOAuth, TheConsentPageRefusesWhatItDoesNotKnow) {
  struct Case {
    const char* name;
    std::string path;
  };
  auto other = seller;
  other.ruName = "someone-elses-runame";
  auto stranger = seller;
  stranger.clientId = "no-such-app";
  const std::vector<Case> cases = {
      {"an unknown client id", consentUrl(stranger, EbaySimulator::connectorScopes(), "s")},
      {"a RuName of no such application", consentUrl(other, EbaySimulator::connectorScopes(), "s")},
      {"a scope eBay has not", consentUrl(seller, pw::marketplaces::ebay::kScopeBase + "/sell.everything", "s")},
      {"no scope", "/oauth2/authorize?client_id=" + seller.clientId + "&redirect_uri=" + seller.ruName +
                       "&response_type=code"},
      {"a token response type", "/oauth2/authorize?client_id=" + seller.clientId + "&redirect_uri=" + seller.ruName +
                                    "&response_type=token&scope=" +
                                    httplib::detail::encode_query_param(pw::marketplaces::ebay::kScopeBase)},
  };
  for (const auto& c : cases) {
    const auto r = reply(client.Get(c.path));
    EXPECT_EQ(r.status, 400) << c.name;
    EXPECT_TRUE(r.header("Location").empty()) << c.name;
  }
}

class EbaySimulatorOAuthShortCodes : public EbaySimulatorTest {
 protected:
  static EbaySimulatorOptions expiredCodes() {
    EbaySimulatorOptions options;
    options.authorizationCodeLifetime = std::chrono::seconds(0);
    return options;
  }
  EbaySimulatorOAuthShortCodes() : EbaySimulatorTest(expiredCodes()) {}
  void SetUp() override {}
};

TEST_F(EbaySimulatorOAuthShortCodes, AnExpiredCodeIsAnInvalidGrant) {
  const auto code = sim.grantConsent(seller.clientId);
  const auto r = exchange(client, seller, codeForm(code, seller.ruName));
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body.value("error", ""), "invalid_grant");
}

TEST_F(EbaySimulatorOAuth, TheTokenEndpointRefusesAsEbayDoes) {
  struct Case {
    const char* name;
    httplib::Headers headers;
    std::string contentType;
    std::string form;  // "{code}" stands for a fresh code
    int status;
    const char* error;
  };
  const auto goodAuth = basic(seller.clientId, seller.clientSecret);
  const std::vector<Case> cases = {
      {"a wrong client secret", {{"Authorization", basic(seller.clientId, "not-the-secret")}},
       "application/x-www-form-urlencoded", "{code}", 401, "invalid_client"},
      {"an unknown client id", {{"Authorization", basic("no-such-app", seller.clientSecret)}},
       "application/x-www-form-urlencoded", "{code}", 401, "invalid_client"},
      {"no Basic credentials", {}, "application/x-www-form-urlencoded", "{code}", 401, "invalid_client"},
      {"credentials that are not base64", {{"Authorization", "Basic %%%"}}, "application/x-www-form-urlencoded",
       "{code}", 401, "invalid_client"},
      {"a JSON body", {{"Authorization", goodAuth}}, "application/json", "{code}", 400, "invalid_request"},
      {"no grant type", {{"Authorization", goodAuth}}, "application/x-www-form-urlencoded",
       "code=x&redirect_uri=" + seller.ruName, 400, "invalid_request"},
      {"a grant eBay has not", {{"Authorization", goodAuth}}, "application/x-www-form-urlencoded",
       "grant_type=password&username=a&password=b", 400, "unsupported_grant_type"},
      {"a code eBay never issued", {{"Authorization", goodAuth}}, "application/x-www-form-urlencoded",
       codeForm("v^1.1#i^1#f^0#r^1#I^3#p^3#t^bm90IGEgY29kZQ==", seller.ruName), 400, "invalid_grant"},
      {"another redirect_uri", {{"Authorization", goodAuth}}, "application/x-www-form-urlencoded",
       "{code:other-runame}", 400, "invalid_grant"},
      {"a code sent unencoded", {{"Authorization", goodAuth}}, "application/x-www-form-urlencoded", "{code:raw}", 400,
       "invalid_grant"},
  };
  for (const auto& c : cases) {
    const auto code = sim.grantConsent(seller.clientId);
    auto form = c.form;
    if (form == "{code}") form = codeForm(code, seller.ruName);
    if (form == "{code:other-runame}") form = codeForm(code, "other-runame");
    if (form == "{code:raw}") form = "grant_type=authorization_code&code=" + code + "&redirect_uri=" + seller.ruName;
    const auto r = reply(client.Post("/identity/v1/oauth2/token", c.headers, form, c.contentType));
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.text;
    EXPECT_EQ(r.body.value("error", ""), c.error) << c.name;
    EXPECT_FALSE(r.body.value("error_description", "").empty()) << c.name;
  }
}

TEST_F(EbaySimulatorOAuth, ARefreshMintsAnAccessTokenUntilRefreshesAreRefused) {
  const auto tokens = consentAndExchange(client, seller);
  const auto refresh = tokens.value("refresh_token", "");
  const auto form = "grant_type=refresh_token&refresh_token=" + httplib::detail::encode_query_param(refresh) +
                    "&scope=" + httplib::detail::encode_query_param(EbaySimulator::connectorScopes());
  const auto renewed = exchange(client, seller, form);
  ASSERT_EQ(renewed.status, 200) << renewed.text;
  EXPECT_NE(renewed.body.value("access_token", ""), tokens.value("access_token", ""));
  EXPECT_FALSE(renewed.body.contains("refresh_token"));

  const auto wider = exchange(client, seller,
                              "grant_type=refresh_token&refresh_token=" + httplib::detail::encode_query_param(refresh) +
                                  "&scope=" + httplib::detail::encode_query_param(
                                                  pw::marketplaces::ebay::kScopeBase + "/sell.finances"));
  EXPECT_EQ(wider.status, 400);
  EXPECT_EQ(wider.body.value("error", ""), "invalid_scope");

  auto other = EbaySellerAccount::sample("-2");
  sim.addAccount(other);
  EXPECT_EQ(exchange(client, other, form).body.value("error", ""), "invalid_grant")
      << "a refresh token works only for the application it was issued to";

  sim.refuseRefreshes();
  const auto refused = exchange(client, seller, form);
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.body.value("error", ""), "invalid_grant");
  sim.refuseRefreshes(false);
  EXPECT_EQ(exchange(client, seller, form).status, 200);
}

TEST_F(EbaySimulatorOAuth, AnExpiredAccessTokenAnswers401UntilRefreshed) {
  ASSERT_EQ(get("/commerce/identity/v1/user/").status, 200);
  sim.expireAccessTokens();
  const auto expired = get("/commerce/identity/v1/user/");
  EXPECT_EQ(expired.status, 401);
  EXPECT_EQ(expired.errorIds(), std::vector<int>{1001});

  sim.setAccessTokenLifetime(std::chrono::seconds(0));
  const auto born = consentAndExchange(client, seller);
  EXPECT_EQ(born.value("expires_in", -1), 0);
  EXPECT_EQ(reply(client.Get("/commerce/identity/v1/user/",
                             {{"Authorization", "Bearer " + born.value("access_token", "")}}))
                .status,
            401);
}

TEST_F(EbaySimulatorOAuth, ATokenWithoutTheOperationsScopeIsDenied) {
  const auto identityOnly =
      consentAndExchange(client, seller, pw::marketplaces::ebay::kScopeBase + "/commerce.identity.readonly");
  const auto r = reply(client.Get(std::string(kInventory) + "/inventory_item",
                                  {{"Authorization", "Bearer " + identityOnly.value("access_token", "")}}));
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.errorIds(), std::vector<int>{1100});
}

// --- what eBay refuses ---------------------------------------------------------------

using EbaySimulatorRefusals = EbaySimulatorTest;

TEST_F(EbaySimulatorRefusals, EachBadRequestGetsEbaysErrorNamingWhatIsWrong) {
  ASSERT_EQ(putItem("PW-known", phoneItem()).status, 204);
  auto item = [](auto change) {
    auto body = phoneItem();
    change(body);
    return body;
  };
  auto offer = [](auto change) {
    auto body = offerFor("PW-known");
    change(body);
    return body;
  };
  const std::string longSku(51, 'A');
  struct Case {
    const char* name;
    std::string method;
    std::string path;
    json body;
    httplib::Headers headers;
    int status;
    int errorId;
    std::string named;  // what the error must name
  };
  const std::string itemPath = std::string(kInventory) + "/inventory_item/PW-1";
  const std::string offerPath = std::string(kInventory) + "/offer";
  const std::vector<Case> cases = {
      {"no Content-Language", "PUT", itemPath, phoneItem(), auth(), 400, 25709, "Content-Language"},
      {"a Content-Language eBay has not", "PUT", itemPath, phoneItem(), auth({{"Content-Language", "xx-YY"}}), 400,
       25709, "Content-Language"},
      {"a condition not in ConditionEnum", "PUT", itemPath, item([](json& b) { b["condition"] = "USED"; }),
       withLanguage(), 400, 2004, "[condition]"},
      {"aspects as a string", "PUT", itemPath,
       item([](json& b) { b["product"]["aspects"] = R"({"Brand":["Apple"]})"; }), withLanguage(), 400, 2004,
       "[product.aspects]"},
      {"a quantity as text", "PUT", itemPath,
       item([](json& b) { b["availability"]["shipToLocationAvailability"]["quantity"] = "1"; }), withLanguage(), 400,
       2004, "[availability.shipToLocationAvailability.quantity]"},
      {"a SKU of 51 characters", "PUT", std::string(kInventory) + "/inventory_item/" + longSku, phoneItem(),
       withLanguage(), 400, 25707, ""},
      {"an offer without its format", "POST", offerPath, offer([](json& b) { b.erase("format"); }), withLanguage(),
       400, 25709, "format"},
      {"an offer without its SKU", "POST", offerPath, offer([](json& b) { b.erase("sku"); }), withLanguage(), 400,
       25709, "sku"},
      {"a marketplace not in MarketplaceEnum", "POST", offerPath,
       offer([](json& b) { b["marketplaceId"] = "EBAY_MARS"; }), withLanguage(), 400, 2004, "[marketplaceId]"},
      {"a format not in FormatTypeEnum", "POST", offerPath, offer([](json& b) { b["format"] = "BEST_OFFER"; }),
       withLanguage(), 400, 2004, "[format]"},
      {"a currency not in CurrencyCodeEnum", "POST", offerPath,
       offer([](json& b) { b["pricingSummary"]["price"]["currency"] = "DOLLARS"; }), withLanguage(), 400, 2004,
       "[pricingSummary.price.currency]"},
      {"a price as a number", "POST", offerPath,
       offer([](json& b) { b["pricingSummary"]["price"]["value"] = 199.0; }), withLanguage(), 400, 2004,
       "[pricingSummary.price.value]"},
      {"an offer for an item never created", "POST", offerPath, offer([](json& b) { b["sku"] = "PW-nothing"; }),
       withLanguage(), 400, 25702, "PW-nothing"},
      {"an offer without Content-Language", "POST", offerPath, offerFor("PW-known"), auth(), 400, 25709,
       "Content-Language"},
      {"an auction without its duration", "POST", offerPath, offer([](json& b) {
         b["format"] = "AUCTION";
         b.erase("listingDuration");
         b.erase("availableQuantity");
         b["pricingSummary"] = {{"auctionStartPrice", {{"value", "9.99"}, {"currency", "USD"}}}};
       }),
       withLanguage(), 400, 25755, ""},
      {"an auction of two", "POST", offerPath, offer([](json& b) {
         b["format"] = "AUCTION";
         b["listingDuration"] = "DAYS_7";
         b["availableQuantity"] = 2;
         b["pricingSummary"] = {{"auctionStartPrice", {{"value", "9.99"}, {"currency", "USD"}}}};
       }),
       withLanguage(), 400, 25762, ""},
      {"a fixed price with a start price", "POST", offerPath,
       offer([](json& b) { b["pricingSummary"]["auctionStartPrice"] = {{"value", "1.00"}, {"currency", "USD"}}; }),
       withLanguage(), 400, 25758, ""},
      {"a location without its country", "POST", std::string(kInventory) + "/location/pw-home",
       {{"location", {{"address", {{"postalCode", "95125"}}}}}}, auth(), 400, 25801, "country"},
      {"policies without a marketplace", "GET", "/sell/account/v1/return_policy", nullptr, auth(), 400, 20401,
       "marketplace_id"},
      {"policies of a marketplace eBay has not", "GET", "/sell/account/v1/payment_policy?marketplace_id=EBAY_XX",
       nullptr, auth(), 400, 20403, "marketplace_id"},
      {"suggestions without words", "GET", "/commerce/taxonomy/v1/category_tree/0/get_category_suggestions",
       nullptr, auth(), 400, 62007, ""},
      {"suggestions from a tree that is not", "GET",
       "/commerce/taxonomy/v1/category_tree/77/get_category_suggestions?q=phone", nullptr, auth(), 400, 62004, ""},
      {"aspects of a category that is not a leaf", "GET",
       "/commerce/taxonomy/v1/category_tree/0/get_item_aspects_for_category?category_id=15032", nullptr, auth(), 400,
       62009, ""},
      {"orders by a filter eBay has not", "GET", "/sell/fulfillment/v1/order?filter=buyer:%7Bbob%7D", nullptr, auth(),
       400, 30700, "buyer"},
      {"orders since a date that is no date", "GET",
       "/sell/fulfillment/v1/order?filter=lastmodifieddate:%5B2026-13-45..%5D", nullptr, auth(), 400, 30810, ""},
      {"orders since no date", "GET", "/sell/fulfillment/v1/order?filter=lastmodifieddate:%5B..%5D", nullptr, auth(),
       400, 30820, ""},
      {"orders in a range that ends before it starts", "GET",
       "/sell/fulfillment/v1/order?filter=creationdate:%5B2026-03-01T00:00:00.000Z..2026-02-01T00:00:00.000Z%5D",
       nullptr, auth(), 400, 30840, ""},
      {"orders since a date to come", "GET",
       "/sell/fulfillment/v1/order?filter=lastmodifieddate:%5B2999-01-01T00:00:00.000Z..%5D", nullptr, auth(), 400,
       30850, ""},
      {"orders 201 at a time", "GET", "/sell/fulfillment/v1/order?limit=201", nullptr, auth(), 400, 31100, "201"},
      {"no access token", "GET", "/commerce/identity/v1/user/", nullptr, {}, 401, 1002, ""},
      {"an access token eBay never issued", "GET", "/commerce/identity/v1/user/", nullptr,
       {{"Authorization", "Bearer v^1.1#i^1#made-up"}}, 401, 1001, ""},
      {"the user path without its slash", "GET", "/commerce/identity/v1/user", nullptr, auth(), 404, 2002, ""},
      {"a method the path does not take", "DELETE", std::string(kInventory) + "/offer", nullptr, auth(), 404, 2002,
       "DELETE"},
  };
  for (const auto& c : cases) {
    Reply r;
    if (c.method == "GET") {
      r = reply(client.Get(c.path, c.headers));
    } else if (c.method == "DELETE") {
      r = reply(client.Delete(c.path, c.headers));
    } else {
      r = send(c.method, c.path, c.body, c.headers);
    }
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.text;
    ASSERT_FALSE(r.errorIds().empty()) << c.name << ": " << r.text;
    EXPECT_EQ(r.errorIds().front(), c.errorId) << c.name << ": " << r.text;
    const auto& first = r.body["errors"][0];
    EXPECT_TRUE(first.contains("domain") && first.contains("category") && first.contains("message")) << c.name;
    if (!c.named.empty()) EXPECT_NE(r.errorText().find(c.named), std::string::npos) << c.name << ": " << r.text;
  }
  // Nothing refused was kept.
  const auto state = sim.state();
  EXPECT_EQ(state.offers.size(), 0u);
  EXPECT_EQ(state.inventoryItems.size(), 1u);
}

// --- offers and listings -------------------------------------------------------------

using EbaySimulatorOffers = EbaySimulatorTest;

TEST_F(EbaySimulatorOffers, ASecondOfferForTheSameSkuIsRefusedNamingTheFirst) {
  ASSERT_EQ(putItem("PW-7", phoneItem()).status, 204);
  const auto first = createOffer(offerFor("PW-7"));
  ASSERT_EQ(first.status, 201) << first.text;
  const auto offerId = first.body.value("offerId", "");

  const auto second = createOffer(offerFor("PW-7"));
  EXPECT_EQ(second.status, 400);
  EXPECT_EQ(second.errorIds(), std::vector<int>{25002});
  EXPECT_NE(second.errorText().find("Offer entity already exists"), std::string::npos) << second.text;
  EXPECT_NE(second.errorText().find(offerId), std::string::npos) << second.text;

  const auto offers = get(std::string(kInventory) + "/offer?sku=PW-7&marketplace_id=EBAY_US");
  ASSERT_EQ(offers.status, 200);
  ASSERT_EQ(offers.body["offers"].size(), 1u);
  EXPECT_EQ(offers.body["offers"][0].value("status", ""), "UNPUBLISHED");
  EXPECT_EQ(sim.state().applied("createOffer"), 1);
  EXPECT_EQ(sim.state().requests("createOffer"), 2);

  const auto none = get(std::string(kInventory) + "/offer?sku=PW-8");
  EXPECT_EQ(none.status, 404);
  EXPECT_EQ(none.errorIds(), std::vector<int>{25713});
}

TEST_F(EbaySimulatorOffers, PublishAnswersEverythingMissingAtOnceNamingTheItemSpecifics) {
  auto bare = phoneItem();
  bare["product"].erase("aspects");
  bare["product"].erase("imageUrls");
  ASSERT_EQ(putItem("PW-9", bare).status, 204);
  auto offer = offerFor("PW-9");
  offer.erase("merchantLocationKey");
  offer["listingPolicies"].erase("returnPolicyId");
  const auto created = createOffer(offer);
  ASSERT_EQ(created.status, 201);
  const auto offerId = created.body.value("offerId", "");

  const auto refused = publish(offerId);
  EXPECT_EQ(refused.status, 400);
  const auto ids = refused.errorIds();
  for (const int id : {25029, 25014, 25009, 25012}) {
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id << " in " << refused.text;
  }
  EXPECT_NE(refused.errorText().find("Brand is required for this category"), std::string::npos) << refused.text;
  EXPECT_NE(refused.errorText().find("Model is required for this category"), std::string::npos) << refused.text;

  // The generic category needs no item specifics: with the rest in place it
  // publishes as is.
  createLocationOnce();
  bare["product"]["imageUrls"] = {"https://i.example.com/a.jpg"};
  ASSERT_EQ(putItem("PW-9", bare).status, 204);
  offer = offerFor("PW-9", "88433");
  ASSERT_EQ(send("PUT", std::string(kInventory) + "/offer/" + offerId, offer, withLanguage()).status, 204);
  const auto published = publish(offerId);
  ASSERT_EQ(published.status, 200) << published.text;
  const auto listingId = published.body.value("listingId", "");
  EXPECT_FALSE(listingId.empty());

  const auto read = get(std::string(kInventory) + "/offer/" + offerId);
  EXPECT_EQ(read.body.value("status", ""), "PUBLISHED");
  EXPECT_EQ(read.body["listing"].value("listingId", ""), listingId);
  EXPECT_EQ(read.body["listing"].value("listingStatus", ""), "ACTIVE");
  const auto page = reply(client.Get("/itm/" + listingId));
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.text.find("Apple iPhone 13 128GB Midnight Unlocked"), std::string::npos);
  EXPECT_NE(page.text.find("199.00"), std::string::npos);
}

TEST_F(EbaySimulatorOffers, PublishRefusesWhatTheSellerOrCategoryCannotUse) {
  createLocationOnce();
  struct Case {
    const char* name;
    std::function<void(json& item, json& offer)> change;
    int errorId;
  };
  const std::vector<Case> cases = {
      {"a used grade phones do not take", [](json& i, json&) { i["condition"] = "USED_VERY_GOOD"; }, 25021},
      {"a refurbished grade the seller may not use", [](json& i, json&) { i["condition"] = "CERTIFIED_REFURBISHED"; },
       25047},
      {"no condition", [](json& i, json&) { i.erase("condition"); }, 25021},
      {"a title of 81 characters", [](json& i, json&) { i["product"]["title"] = std::string(81, 't'); }, 25016},
      {"a picture over plain http", [](json& i, json&) { i["product"]["imageUrls"] = {"http://example.com/a.jpg"}; },
       25015},
      {"nothing to sell", [](json& i, json& o) {
         i["availability"]["shipToLocationAvailability"]["quantity"] = 0;
         o.erase("availableQuantity");
       },
       25004},
      {"a policy of no one", [](json&, json& o) { o["listingPolicies"]["paymentPolicyId"] = "123"; }, 25035},
      {"a category that is not a leaf", [](json&, json& o) { o["categoryId"] = "15032"; }, 25005},
      {"a price below 0.99", [](json&, json& o) { o["pricingSummary"]["price"]["value"] = "0.50"; }, 25003},
      {"a price in another currency", [](json&, json& o) { o["pricingSummary"]["price"]["currency"] = "EUR"; }, 25003},
  };
  int n = 0;
  for (const auto& c : cases) {
    const auto sku = "PW-case-" + std::to_string(n++);
    auto item = phoneItem();
    auto offer = offerFor(sku);
    c.change(item, offer);
    ASSERT_EQ(putItem(sku, item).status, 204) << c.name;
    const auto created = createOffer(offer);
    ASSERT_EQ(created.status, 201) << c.name << ": " << created.text;
    const auto r = publish(created.body.value("offerId", ""));
    EXPECT_EQ(r.status, 400) << c.name;
    EXPECT_EQ(r.errorIds(), std::vector<int>{c.errorId}) << c.name << ": " << r.text;
  }
  EXPECT_EQ(sim.state().applied("publishOffer"), 0);
}

TEST_F(EbaySimulatorOffers, WithdrawEndsTheListingAndPublishingAgainRelistsUnderANewId) {
  const auto [offerId, listingId] = publishedPhone("PW-10");
  const auto withdrawn = send("POST", std::string(kInventory) + "/offer/" + offerId + "/withdraw", nullptr, auth());
  ASSERT_EQ(withdrawn.status, 200) << withdrawn.text;
  EXPECT_EQ(withdrawn.body.value("listingId", ""), listingId);
  EXPECT_EQ(get(std::string(kInventory) + "/offer/" + offerId).body.value("status", ""), "UNPUBLISHED");
  EXPECT_NE(reply(client.Get("/itm/" + listingId)).text.find("Ended"), std::string::npos);

  const auto twice = send("POST", std::string(kInventory) + "/offer/" + offerId + "/withdraw", nullptr, auth());
  EXPECT_EQ(twice.status, 400);
  EXPECT_EQ(twice.errorIds(), std::vector<int>{25713});

  const auto relisted = publish(offerId);
  ASSERT_EQ(relisted.status, 200) << relisted.text;
  EXPECT_NE(relisted.body.value("listingId", ""), listingId);
  // Publishing a live offer revises it: same listing.
  EXPECT_EQ(publish(offerId).body.value("listingId", ""), relisted.body.value("listingId", ""));
}

TEST_F(EbaySimulatorOffers, ABulkUpdateRevisesThePriceAndAnswersEachOfferOnItsOwn) {
  const auto [offerId, listingId] = publishedPhone("PW-11");
  const json body = {{"requests",
                      {{{"sku", "PW-11"},
                        {"offers",
                         {{{"offerId", offerId}, {"availableQuantity", 1}, {"price", {{"value", "149.50"}, {"currency", "USD"}}}},
                          {{"offerId", "999"}, {"availableQuantity", 1}}}}}}}};
  const auto r = send("POST", std::string(kInventory) + "/bulk_update_price_quantity", body, auth());
  ASSERT_EQ(r.status, 207) << r.text;
  ASSERT_EQ(r.body["responses"].size(), 2u);
  EXPECT_EQ(r.body["responses"][0].value("statusCode", 0), 200);
  EXPECT_EQ(r.body["responses"][1].value("statusCode", 0), 400);
  EXPECT_EQ(r.body["responses"][1]["errors"][0].value("errorId", 0), 25713);
  const auto offer = sim.state().offers.at(0);
  EXPECT_EQ(offer.price, "149.50");
  EXPECT_EQ(offer.listingId, listingId);
  EXPECT_NE(reply(client.Get("/itm/" + listingId)).text.find("149.50"), std::string::npos);
}

TEST_F(EbaySimulatorOffers, AnAccountWithoutAReturnPolicyCannotPublish) {
  auto noReturns = EbaySellerAccount::sample("-nr");
  noReturns.returnPolicies.clear();
  noReturns.location = pw::testing::EbayInventoryLocation{"pw-home", "95125", "US", "Home"};
  sim.addAccount(noReturns);
  const auto tokens = consentAndExchange(client, noReturns);
  token = tokens.value("access_token", "");
  EXPECT_EQ(get("/sell/account/v1/return_policy?marketplace_id=EBAY_US").body.value("total", -1), 0);
  EXPECT_EQ(get(std::string(kInventory) + "/location").body.value("total", -1), 1);
  ASSERT_EQ(putItem("PW-12", phoneItem()).status, 204);
  auto offer = offerFor("PW-12");
  offer["listingPolicies"]["fulfillmentPolicyId"] = noReturns.fulfillmentPolicies[0].id;
  offer["listingPolicies"]["paymentPolicyId"] = noReturns.paymentPolicies[0].id;
  offer["listingPolicies"].erase("returnPolicyId");
  const auto created = createOffer(offer);
  ASSERT_EQ(created.status, 201);
  const auto r = publish(created.body.value("offerId", ""));
  EXPECT_EQ(r.errorIds(), std::vector<int>{25009});
  EXPECT_NE(r.errorText().find("business policies"), std::string::npos);
  // The other seller's items are not this one's.
  EXPECT_EQ(sim.state().inventoryItems.at(0).account, noReturns.username);
}

// --- orders ------------------------------------------------------------------------------

using EbaySimulatorOrders = EbaySimulatorTest;

TEST_F(EbaySimulatorOrders, ASaleEndsTheListingAndIsFoundByItsLastModifiedDate) {
  const auto since = std::chrono::system_clock::now() - std::chrono::seconds(5);
  const auto [offerId, listingId] = publishedPhone("PW-20");
  const auto sale = sim.createOrder({"PW-20", "", "buyer_one", "180.00", ""});
  EXPECT_EQ(sale.listingId, listingId);
  EXPECT_THROW(sim.createOrder({"PW-20", "", "buyer_two", std::nullopt, ""}), pw::testing::EbaySimulatorError)
      << "a listing of one that sold has ended";

  const auto offer = get(std::string(kInventory) + "/offer/" + offerId);
  EXPECT_EQ(offer.body["listing"].value("listingStatus", ""), "ENDED");
  EXPECT_EQ(offer.body["listing"].value("soldQuantity", 0), 1);
  EXPECT_NE(reply(client.Get("/itm/" + listingId)).text.find("Sold"), std::string::npos);

  const std::time_t t = std::chrono::system_clock::to_time_t(since);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char from[40];
  std::strftime(from, sizeof from, "%Y-%m-%dT%H:%M:%S.000Z", &utc);
  const auto found = get("/sell/fulfillment/v1/order?filter=lastmodifieddate:%5B" + std::string(from) +
                         "..%5D&limit=200&offset=0");
  ASSERT_EQ(found.status, 200) << found.text;
  ASSERT_EQ(found.body.value("total", 0), 1);
  const auto& order = found.body["orders"][0];
  EXPECT_EQ(order.value("orderId", ""), sale.orderId);
  EXPECT_EQ(order["buyer"].value("username", ""), "buyer_one");
  EXPECT_EQ(order["cancelStatus"].value("cancelState", ""), "NONE_REQUESTED");
  EXPECT_EQ(order["pricingSummary"]["total"].value("value", ""), "180.00");
  EXPECT_EQ(order["lineItems"][0].value("sku", ""), "PW-20");
  EXPECT_EQ(order["lineItems"][0].value("legacyItemId", ""), listingId);
  EXPECT_FALSE(order.value("lastModifiedDate", "").empty());

  const auto later = get("/sell/fulfillment/v1/order?filter=lastmodifieddate:%5B" +
                         order.value("lastModifiedDate", "") + "..%5D");
  EXPECT_EQ(later.body.value("total", 0), 1) << "the range includes its start";
}

TEST_F(EbaySimulatorOrders, OrdersComeInPagesOfLimitFromOffset) {
  for (int i = 0; i < 3; ++i) {
    const auto sku = "PW-3" + std::to_string(i);
    publishedPhone(sku);
    sim.createOrder({sku, "", "buyer_" + std::to_string(i), std::nullopt, ""});
  }
  const auto first = get("/sell/fulfillment/v1/order?limit=2&offset=0");
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(first.body.value("total", 0), 3);
  EXPECT_EQ(first.body["orders"].size(), 2u);
  EXPECT_TRUE(first.body.contains("next"));
  const auto second = get("/sell/fulfillment/v1/order?limit=2&offset=2");
  EXPECT_EQ(second.body["orders"].size(), 1u);
  EXPECT_FALSE(second.body.contains("next"));
  std::set<std::string> ids;
  for (const auto* page : {&first, &second}) {
    for (const auto& o : page->body["orders"]) ids.insert(o.value("orderId", ""));
  }
  EXPECT_EQ(ids.size(), 3u);
}

// --- media and taxonomy ---------------------------------------------------------------------

using EbaySimulatorMedia = EbaySimulatorTest;

TEST_F(EbaySimulatorMedia, AnUploadedImageIsServedAtTheUrlItsAnswerGives) {
  const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR-pixels", 24);
  const httplib::MultipartFormDataItems items = {{"image", png, "photo.png", "image/png"}};
  const auto r = reply(client.Post("/commerce/media/v1_beta/image/create_image_from_file", auth(), items));
  ASSERT_EQ(r.status, 201) << r.text;
  const auto url = r.body.value("imageUrl", "");
  EXPECT_EQ(url.rfind(sim.baseUrl() + "/images/", 0), 0u);
  const auto location = r.header("Location");
  EXPECT_EQ(location.rfind(sim.baseUrl() + "/commerce/media/v1_beta/image/", 0), 0u);
  const auto served = client.Get(url.substr(sim.baseUrl().size()));
  ASSERT_TRUE(served);
  EXPECT_EQ(served->body, png);
  EXPECT_EQ(served->get_header_value("Content-Type"), "image/png");
  const auto read = get(location.substr(sim.baseUrl().size()));
  EXPECT_EQ(read.body.value("imageUrl", ""), url);
  EXPECT_FALSE(read.body.value("expirationDate", "").empty());
  EXPECT_EQ(get("/commerce/media/v1_beta/image/nothing").errorIds(), std::vector<int>{190200});
}

class EbaySimulatorMediaLimits : public EbaySimulatorTest {
 protected:
  static EbaySimulatorOptions smallImages() {
    EbaySimulatorOptions options;
    options.maxImageBytes = 1024;
    return options;
  }
  EbaySimulatorMediaLimits() : EbaySimulatorTest(smallImages()) {}
};

TEST_F(EbaySimulatorMediaLimits, UploadsAreRefusedByPartNameFormatAndSize) {
  const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(100, 'j');
  const std::string webp = std::string("RIFF\x10\0\0\0WEBPVP8 ", 16) + std::string(50, 'w');
  struct Case {
    const char* name;
    httplib::MultipartFormDataItems items;
    int status;
    int errorId;  // 0: taken
  };
  const std::vector<Case> cases = {
      {"a JPEG", {{"image", jpeg, "a.jpg", "image/jpeg"}}, 201, 0},
      {"a WebP", {{"image", webp, "a.webp", "image/webp"}}, 201, 0},
      {"a JPEG in a part named file", {{"file", jpeg, "a.jpg", "image/jpeg"}}, 400, 2004},
      {"text calling itself a JPEG", {{"image", "not a picture", "a.jpg", "image/jpeg"}}, 400, 190203},
      {"a JPEG over the size limit", {{"image", jpeg + std::string(2000, 'x'), "big.jpg", "image/jpeg"}}, 400, 190201},
  };
  for (const auto& c : cases) {
    const auto r = reply(client.Post("/commerce/media/v1_beta/image/create_image_from_file", auth(), c.items));
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.text;
    if (c.errorId) EXPECT_EQ(r.errorIds(), std::vector<int>{c.errorId}) << c.name;
  }
  const auto notMultipart = send("POST", "/commerce/media/v1_beta/image/create_image_from_file", json::object(), auth());
  EXPECT_EQ(notMultipart.status, 400);
  EXPECT_EQ(sim.state().images.size(), 2u);
}

using EbaySimulatorTaxonomy = EbaySimulatorTest;

TEST_F(EbaySimulatorTaxonomy, SuggestionsFollowTheTitlesWordsAndAspectsSayWhatIsRequired) {
  const auto tree = get("/commerce/taxonomy/v1/get_default_category_tree_id?marketplace_id=EBAY_US");
  ASSERT_EQ(tree.status, 200);
  const auto treeId = tree.body.value("categoryTreeId", "");
  const auto phones = get("/commerce/taxonomy/v1/category_tree/" + treeId +
                          "/get_category_suggestions?q=Apple%20iPhone%2013%20128GB%20unlocked");
  ASSERT_EQ(phones.status, 200) << phones.text;
  const auto& best = phones.body["categorySuggestions"][0];
  EXPECT_EQ(best["category"].value("categoryId", ""), "9355");
  EXPECT_EQ(best["categoryTreeNodeAncestors"][0].value("categoryName", ""), "Cell Phones & Accessories");
  const auto nothing = get("/commerce/taxonomy/v1/category_tree/" + treeId + "/get_category_suggestions?q=zzqx");
  EXPECT_EQ(nothing.body["categorySuggestions"][0]["category"].value("categoryId", ""), "88433");

  auto required = [&](const std::string& categoryId) {
    std::vector<std::string> names;
    const auto r = get("/commerce/taxonomy/v1/category_tree/" + treeId +
                       "/get_item_aspects_for_category?category_id=" + categoryId);
    EXPECT_EQ(r.status, 200) << r.text;
    for (const auto& a : r.body["aspects"]) {
      if (a["aspectConstraint"].value("aspectRequired", false)) names.push_back(a.value("localizedAspectName", ""));
    }
    return names;
  };
  EXPECT_EQ(required("9355"), (std::vector<std::string>{"Brand", "Model"}));
  EXPECT_TRUE(required("88433").empty());
}

// --- faults ---------------------------------------------------------------------------------------

using EbaySimulatorFaults = EbaySimulatorTest;

TEST_F(EbaySimulatorFaults, TooManyRequestsAndServerErrorsAreNotApplied) {
  ASSERT_EQ(putItem("PW-40", phoneItem()).status, 204);
  sim.addFault({EbayFaultKind::TooManyRequests, "POST", "/sell/inventory/v1/offer", 1, std::chrono::seconds(7), {}});
  sim.addFault({EbayFaultKind::ServerError, "POST", "/sell/inventory/v1/offer", 1, {}, {}});

  const auto limited = createOffer(offerFor("PW-40"));
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(limited.header("Retry-After"), "7");
  EXPECT_EQ(limited.errorIds(), std::vector<int>{2001});

  const auto failed = createOffer(offerFor("PW-40"));
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(failed.errorIds(), std::vector<int>{25001});

  // A fault of a method or path that does not match leaves the call alone.
  EXPECT_EQ(get(std::string(kInventory) + "/inventory_item/PW-40").status, 200);
  const auto created = createOffer(offerFor("PW-40"));
  EXPECT_EQ(created.status, 201) << "the faults were used up";
  const auto state = sim.state();
  EXPECT_EQ(state.requests("createOffer"), 3);
  EXPECT_EQ(state.applied("createOffer"), 1);
  EXPECT_EQ(state.offers.size(), 1u);
}

TEST_F(EbaySimulatorFaults, ADroppedAnswerIsStillApplied) {
  ASSERT_EQ(putItem("PW-41", phoneItem()).status, 204);
  sim.addFault({EbayFaultKind::DropAnswer, "POST", "/sell/inventory/v1/offer", 1, {}, {}});
  const auto lost = client.Post(std::string(kInventory) + "/offer", withLanguage(), offerFor("PW-41").dump(),
                                "application/json");
  EXPECT_FALSE(lost) << "the connection closed without an answer";
  const auto state = sim.state();
  ASSERT_EQ(state.offers.size(), 1u);
  EXPECT_EQ(state.applied("createOffer"), 1);

  // The retry a connector makes finds the work done.
  const auto retry = createOffer(offerFor("PW-41"));
  EXPECT_EQ(retry.errorIds(), std::vector<int>{25002});
  EXPECT_NE(retry.errorText().find(state.offers[0].offerId), std::string::npos);
}

TEST_F(EbaySimulatorFaults, ALateAnswerComesAfterTheCallerHasGivenUpAndADelayedOneBeforeIt) {
  ASSERT_EQ(putItem("PW-42", phoneItem()).status, 204);
  sim.addFault({EbayFaultKind::LateAnswer, "", "/sell/inventory/v1/offer", 1, {}, std::chrono::milliseconds(3000)});
  httplib::Client impatient(sim.baseUrl());
  impatient.set_read_timeout(0, 300'000);
  const auto late = impatient.Post(std::string(kInventory) + "/offer", withLanguage(), offerFor("PW-42").dump(),
                                   "application/json");
  EXPECT_FALSE(late);
  EXPECT_EQ(sim.state().offers.size(), 1u);

  sim.addFault({EbayFaultKind::Delay, "GET", "/commerce/identity", 1, {}, std::chrono::milliseconds(200)});
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(get("/commerce/identity/v1/user/").status, 200);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
}

// --- the control API over HTTP --------------------------------------------------------------------

using EbaySimulatorControl = EbaySimulatorTest;

TEST_F(EbaySimulatorControl, TheHttpControlDoesWhatTheCppOneDoes) {
  const auto [offerId, listingId] = publishedPhone("PW-50");
  auto post = [&](const std::string& path, const json& body) {
    return reply(client.Post(path, body.dump(), "application/json"));
  };
  const auto order = post("/control/orders", {{"listingId", listingId}, {"buyer", "web_buyer"}});
  ASSERT_EQ(order.status, 201) << order.text;
  EXPECT_FALSE(order.body.value("orderId", "").empty());

  EXPECT_EQ(post("/control/faults", {{"kind", "TOO_MANY_REQUESTS"}, {"pathPrefix", "/commerce/identity"},
                                     {"retryAfterSeconds", 3}})
                .status,
            201);
  EXPECT_EQ(get("/commerce/identity/v1/user/").header("Retry-After"), "3");
  EXPECT_EQ(post("/control/faults", {{"kind", "SOMETIMES"}}).status, 400);

  const auto added = post("/control/accounts", {{"clientId", "web-app"},
                                                {"clientSecret", "web-secret"},
                                                {"ruName", "web-runame"},
                                                {"username", "web_seller"},
                                                {"returnPolicies", json::array()}});
  EXPECT_EQ(added.status, 201) << added.text;
  EXPECT_EQ(post("/control/accounts", {{"clientId", "web-app"},
                                       {"clientSecret", "x"},
                                       {"ruName", "y"},
                                       {"username", "another"}})
                .status,
            400);
  const auto code = post("/control/consent", {{"clientId", "web-app"}});
  ASSERT_EQ(code.status, 200);
  auto webSeller = EbaySellerAccount::sample();
  webSeller.clientId = "web-app";
  webSeller.clientSecret = "web-secret";
  EXPECT_EQ(exchange(client, webSeller, codeForm(code.body.value("code", ""), "web-runame")).status, 200);

  const auto state = reply(client.Get("/control/state"));
  ASSERT_EQ(state.status, 200);
  EXPECT_EQ(state.body["offers"][0].value("listingStatus", ""), "ENDED");
  EXPECT_EQ(state.body["orders"][0].value("buyer", ""), "web_buyer");
  EXPECT_EQ(state.body["operations"]["publishOffer"].value("applied", 0), 1);
  // The state read never carries a secret or a token.
  EXPECT_EQ(state.text.find("secret"), std::string::npos);
  EXPECT_EQ(state.text.find(token), std::string::npos);

  EXPECT_EQ(post("/control/expire-tokens", json::object()).status, 204);
  EXPECT_EQ(get("/commerce/identity/v1/user/").status, 401);
  EXPECT_EQ(post("/control/reset", json::object()).status, 204);
  EXPECT_TRUE(sim.state().offers.empty());
  EXPECT_EQ(reply(client.Get("/control/nothing")).status, 404);
}

}  // namespace
