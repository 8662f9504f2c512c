// The eBay connector against the eBay simulator on a loopback port: the
// consent, publishing (with a photo's bytes), lost answers and their
// retries, repricing, ending, relisting, tokens that expire or are refused,
// eBay's rate limit and refusals, the account's setup, orders and listings
// page by page, and the category tree. Times are the wall clock's, as the
// simulator's tokens and orders are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ebay_simulator.h"
#include "marketplaces/ebay/ebay_connector.h"
#include "marketplaces/http_client.h"
#include "records/time_text.h"

namespace pw::marketplaces {
namespace {

using pw::testing::EbayFault;
using pw::testing::EbayFaultKind;
using pw::testing::EbayOfferState;
using pw::testing::EbaySellerAccount;
using pw::testing::EbaySimulator;
using Kind = sync::RemoteError::Kind;

Millis wall_now() { return system_clock()(); }

// What `call` throws; nothing when it throws nothing.
template <typename Call>
std::optional<sync::RemoteError> failure_of(Call call) {
  try {
    call();
  } catch (const sync::RemoteError& e) {
    return e;
  }
  return std::nullopt;
}

std::string url_decode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

std::map<std::string, std::string> query_of(const std::string& url) {
  std::map<std::string, std::string> query;
  const std::size_t start = url.find('?');
  if (start == std::string::npos) return query;
  std::size_t at = start + 1;
  while (at <= url.size()) {
    const std::size_t end = std::min(url.find('&', at), url.size());
    const std::string pair = url.substr(at, end - at);
    const std::size_t equals = pair.find('=');
    if (equals != std::string::npos) query[pair.substr(0, equals)] = url_decode(pair.substr(equals + 1));
    at = end + 1;
  }
  return query;
}

// Enough of a JPEG for eBay to take it by its signature.
std::string photo_bytes() {
  std::string bytes = "\xFF\xD8\xFF\xE0";
  bytes += std::string(200, '\x11');
  bytes += "\xFF\xD9";
  return bytes;
}

sync::Connection connection_for(const EbaySellerAccount& account,
                                const std::string& setup = R"({"postalCode":"95125","country":"US"})") {
  sync::Connection connection;
  connection.marketplace = Marketplace::Ebay;
  connection.environment = "sandbox";
  connection.client_id = account.clientId;
  connection.client_secret = account.clientSecret;
  connection.ru_name = account.ruName;
  connection.account_setup = setup;
  return connection;
}

// A listing in eBay's "Other" category, which takes every condition and
// asks for no item specifics, with the one photo eBay needs.
sync::RemoteListing listing(std::int64_t id, double price = 19.99) {
  sync::RemoteListing l;
  l.id = id;
  l.listing_id = "LS-20261229-" + std::to_string(1000 + id);
  l.sku = "PW-" + std::to_string(id);
  l.title = "Stand mixer " + std::to_string(id) + ", barely used";
  l.description = "Five speeds, bowl included.";
  l.price = price;
  l.condition = ItemCondition::Good;
  l.category_id = "88433";
  l.photos = {{"https://img.example.com/mixer-" + std::to_string(id) + ".jpg", "", ""}};
  l.idempotency_key = "op-" + std::to_string(id);
  return l;
}

class EbayConnector : public ::testing::Test {
 protected:
  void connect(sync::Connection& c) {
    connector->complete_consent(c, simulator.grantConsent(c.client_id), wall_now());
    c.changed = false;
  }
  void connect() { connect(connection); }

  EbayOfferState offer_of(const std::string& sku) const {
    const auto state = simulator.state();
    std::vector<EbayOfferState> found;
    for (const auto& offer : state.offers) {
      if (offer.sku == sku) found.push_back(offer);
    }
    EXPECT_EQ(found.size(), 1u) << "offers of " << sku;
    return found.empty() ? EbayOfferState{} : found.front();
  }

  nlohmann::json setup() const { return nlohmann::json::parse(connection.account_setup); }

  EbaySimulator simulator;
  std::unique_ptr<sync::Connector> connector = make_ebay_connector(simulator.baseUrl());
  sync::Connection connection = connection_for(EbaySellerAccount::sample());
};

// --- consent

TEST_F(EbayConnector, TheConsentPageLeadsToACodeThatBecomesTheConnection) {
  const std::string url = connector->consent_url(connection, "state-4711");
  ASSERT_EQ(url.rfind(simulator.baseUrl() + "/oauth2/authorize?", 0), 0u) << url;
  const auto query = query_of(url);
  EXPECT_EQ(query.at("client_id"), "pw-sim-app");
  EXPECT_EQ(query.at("redirect_uri"), "pw-sim-runame");
  EXPECT_EQ(query.at("response_type"), "code");
  EXPECT_EQ(query.at("scope"), EbaySimulator::connectorScopes());
  EXPECT_EQ(query.at("state"), "state-4711");

  // As the browser: eBay sends it on to the RuName's accept page with the code.
  const HttpOutcome outcome = HttpClient().send(HttpRequest{"GET", url, {}, {}, {}});
  const auto* consent = std::get_if<HttpResponse>(&outcome);
  ASSERT_TRUE(consent);
  ASSERT_EQ(consent->status, 302);
  const auto landed = query_of(consent->header("Location").value_or(""));
  EXPECT_EQ(landed.at("state"), "state-4711");
  ASSERT_TRUE(landed.count("code"));

  connector->complete_consent(connection, landed.at("code"), wall_now());
  EXPECT_EQ(connection.account_name, "pw_sim_seller");
  EXPECT_TRUE(connection.changed);
}

TEST_F(EbayConnector, TheConsentKeepsBothTokensAndWhenTheyExpire) {
  const Millis now = wall_now();
  const std::string code = simulator.grantConsent(connection.client_id);
  connector->complete_consent(connection, code, now);
  EXPECT_FALSE(connection.access_token.empty());
  EXPECT_FALSE(connection.refresh_token.empty());
  EXPECT_NE(connection.access_token, connection.refresh_token);
  EXPECT_EQ(connection.access_token_expires_at, now + 7200 * 1000);
  EXPECT_EQ(connection.refresh_token_expires_at, now + Millis{47'304'000} * 1000);

  // A code is good once.
  sync::Connection again = connection_for(EbaySellerAccount::sample());
  const auto reused = failure_of([&] { connector->complete_consent(again, code, wall_now()); });
  ASSERT_TRUE(reused);
  EXPECT_EQ(reused->kind(), Kind::Refused);
  EXPECT_FALSE(std::string(reused->what()).empty());
  EXPECT_TRUE(again.access_token.empty());
}

TEST_F(EbayConnector, ConsentWithKeysEbayRefusesSaysSoWithoutTheSecret) {
  sync::Connection wrong = connection_for(EbaySellerAccount::sample());
  wrong.client_secret = "not-the-secret-4711";
  const auto refused =
      failure_of([&] { connector->complete_consent(wrong, simulator.grantConsent(wrong.client_id), wall_now()); });
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->kind(), Kind::Refused);
  const std::string message = refused->what();
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(message.find("not-the-secret-4711"), std::string::npos) << message;
  EXPECT_FALSE(wrong.changed);
}

TEST_F(EbayConnector, AnEndpointThatWouldSendTokensInTheClearIsRefused) {
  EXPECT_THROW(make_ebay_connector("http://example.com:8080"), std::invalid_argument);
  EXPECT_NO_THROW(make_ebay_connector(std::nullopt));
}

// --- publishing

TEST_F(EbayConnector, PublishingUploadsThePhotoAndMakesOneLiveOffer) {
  connect();
  sync::RemoteListing l = listing(7);
  l.photos = {{"", photo_bytes(), "image/jpeg"}, {"https://img.example.com/mixer-side.jpg", "", ""}};
  l.item_specifics = {{"Brand", "KitchenAid"}, {"Color", "Red"}};

  const sync::Published published = connector->publish(connection, l, wall_now());

  const auto state = simulator.state();
  ASSERT_EQ(state.offers.size(), 1u);
  const EbayOfferState& offer = state.offers.front();
  EXPECT_EQ(offer.sku, "PW-7");
  EXPECT_EQ(offer.marketplaceId, "EBAY_US");
  EXPECT_EQ(offer.format, "FIXED_PRICE");
  EXPECT_EQ(offer.status, "PUBLISHED");
  EXPECT_EQ(offer.listingStatus, "ACTIVE");
  EXPECT_EQ(offer.price, "19.99");
  EXPECT_EQ(offer.currency, "USD");
  EXPECT_EQ(offer.availableQuantity, 1);
  EXPECT_EQ(offer.categoryId, "88433");
  EXPECT_FALSE(offer.bestOfferEnabled);
  EXPECT_EQ(published.external_id, offer.offerId);
  EXPECT_EQ(published.marketplace_listing_id, offer.listingId);
  EXPECT_EQ(published.url, simulator.baseUrl() + "/itm/" + offer.listingId);

  ASSERT_EQ(state.images.size(), 1u);
  EXPECT_EQ(state.images.front().contentType, "image/jpeg");
  EXPECT_EQ(state.images.front().bytes, photo_bytes().size());
  ASSERT_EQ(state.inventoryItems.size(), 1u);
  const auto& item = state.inventoryItems.front();
  EXPECT_EQ(item.title, l.title);
  EXPECT_EQ(item.condition, "USED_GOOD");
  EXPECT_EQ(item.quantity, 1);
  EXPECT_EQ(item.imageUrls,
            (std::vector<std::string>{state.images.front().imageUrl, "https://img.example.com/mixer-side.jpg"}));
  EXPECT_EQ(item.aspects.at("Brand"), std::vector<std::string>{"KitchenAid"});
  EXPECT_EQ(state.applied("createOffer"), 1);

  // The account's policies and the location made from the kept postal code.
  EXPECT_TRUE(connection.changed);
  const auto kept = setup();
  const auto sample = EbaySellerAccount::sample();
  EXPECT_EQ(kept.at("fulfillmentPolicyId"), sample.fulfillmentPolicies.front().id);
  EXPECT_EQ(kept.at("paymentPolicyId"), sample.paymentPolicies.front().id);
  EXPECT_EQ(kept.at("returnPolicyId"), sample.returnPolicies.front().id);
  EXPECT_EQ(kept.at("merchantLocationKey"), "PARCELWISE");
  EXPECT_EQ(kept.at("postalCode"), "95125");

  // The page buyers see.
  const HttpOutcome page = HttpClient().send(HttpRequest{"GET", published.url, {}, {}, {}});
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(page));
  EXPECT_EQ(std::get<HttpResponse>(page).status, 200);
}

TEST_F(EbayConnector, ThePoliciesAndLocationAreReadOncePerConnection) {
  connect();
  connector->publish(connection, listing(1), wall_now());
  connection.changed = false;
  connector->publish(connection, listing(2), wall_now());
  const auto state = simulator.state();
  EXPECT_EQ(state.requests("getFulfillmentPolicies"), 1);
  EXPECT_EQ(state.requests("getInventoryLocations"), 1);
  EXPECT_EQ(state.applied("createInventoryLocation"), 1);
  EXPECT_EQ(state.offers.size(), 2u);
}

TEST_F(EbayConnector, APublishRetriedAfterALostAnswerMakesNoSecondOffer) {
  struct Case {
    std::string label;
    EbayFault fault;
  };
  const std::vector<Case> cases = {
      {"the inventory item's answer lost", {EbayFaultKind::DropAnswer, "PUT", "/sell/inventory/v1/inventory_item/"}},
      {"the new offer's answer lost", {EbayFaultKind::DropAnswer, "POST", "/sell/inventory/v1/offer"}},
      {"the publish's answer lost", {EbayFaultKind::DropAnswer, "POST", "/sell/inventory/v1/offer/"}},
      {"eBay failing once", {EbayFaultKind::ServerError, "POST", "/sell/inventory/v1/offer/"}},
  };
  for (const Case& c : cases) {
    simulator.reset();
    sync::Connection fresh = connection_for(EbaySellerAccount::sample());
    connect(fresh);
    simulator.addFault(c.fault);
    const sync::RemoteListing l = listing(42);

    const auto lost = failure_of([&] { connector->publish(fresh, l, wall_now()); });
    ASSERT_TRUE(lost) << c.label;
    EXPECT_EQ(lost->kind(), Kind::Transient) << c.label;

    const sync::Published published = connector->publish(fresh, l, wall_now());
    const auto state = simulator.state();
    ASSERT_EQ(state.offers.size(), 1u) << c.label;
    EXPECT_EQ(state.applied("createOffer"), 1) << c.label;
    EXPECT_EQ(state.applied("publishOffer"), 1) << c.label;
    EXPECT_EQ(state.offers.front().status, "PUBLISHED") << c.label;
    EXPECT_EQ(published.external_id, state.offers.front().offerId) << c.label;
    EXPECT_EQ(published.marketplace_listing_id, state.offers.front().listingId) << c.label;
  }
}

TEST_F(EbayConnector, PublishingALiveListingAgainAnswersWhereItIs) {
  connect();
  const sync::Published first = connector->publish(connection, listing(5), wall_now());
  const sync::Published again = connector->publish(connection, listing(5), wall_now());
  EXPECT_EQ(again.external_id, first.external_id);
  EXPECT_EQ(again.marketplace_listing_id, first.marketplace_listing_id);
  EXPECT_EQ(again.url, first.url);
  const auto state = simulator.state();
  EXPECT_EQ(state.applied("publishOffer"), 1);
  // Nothing revised: each revision counts against eBay's daily limit.
  EXPECT_EQ(state.applied("createOrReplaceInventoryItem"), 1);
}

TEST_F(EbayConnector, FormatsBecomeTheirOffers) {
  connect();
  sync::RemoteListing auction = listing(11, 9.99);
  auction.format = ListingFormat::Auction;
  sync::RemoteListing best_offer = listing(12, 45);
  best_offer.format = ListingFormat::BestOffer;
  connector->publish(connection, auction, wall_now());
  connector->publish(connection, best_offer, wall_now());

  const EbayOfferState on_auction = offer_of("PW-11");
  EXPECT_EQ(on_auction.format, "AUCTION");
  EXPECT_EQ(on_auction.price, "9.99");
  EXPECT_EQ(on_auction.status, "PUBLISHED");
  const EbayOfferState with_offers = offer_of("PW-12");
  EXPECT_EQ(with_offers.format, "FIXED_PRICE");
  EXPECT_TRUE(with_offers.bestOfferEnabled);
  EXPECT_EQ(with_offers.price, "45.00");
}

// --- reprice, end, relist

TEST_F(EbayConnector, RepricingChangesThePriceOnEbay) {
  connect();
  sync::RemoteListing fixed = listing(3);
  sync::RemoteListing auction = listing(4, 9.99);
  auction.format = ListingFormat::Auction;
  fixed.external_id = connector->publish(connection, fixed, wall_now()).external_id;
  auction.external_id = connector->publish(connection, auction, wall_now()).external_id;

  fixed.price = 18;
  auction.price = 7.5;
  connector->revise_price(connection, fixed, wall_now());
  connector->revise_price(connection, auction, wall_now());
  EXPECT_EQ(offer_of("PW-3").price, "18.00");
  EXPECT_EQ(offer_of("PW-3").status, "PUBLISHED");
  EXPECT_EQ(offer_of("PW-4").price, "7.50");

  const auto unpublished = failure_of([&] { connector->revise_price(connection, listing(99), wall_now()); });
  ASSERT_TRUE(unpublished);
  EXPECT_EQ(unpublished->kind(), Kind::Refused);
}

TEST_F(EbayConnector, EndingWithdrawsTheListingAndEndingAgainSucceeds) {
  connect();
  sync::RemoteListing l = listing(8);
  l.external_id = connector->publish(connection, l, wall_now()).external_id;

  connector->end(connection, l, wall_now());
  EbayOfferState offer = offer_of("PW-8");
  EXPECT_EQ(offer.status, "UNPUBLISHED");
  EXPECT_EQ(offer.listingStatus, "ENDED");

  connector->end(connection, l, wall_now());
  EXPECT_EQ(simulator.state().applied("withdrawOffer"), 1);
  // A listing eBay never had is ended too.
  EXPECT_NO_THROW(connector->end(connection, listing(404), wall_now()));
}

TEST_F(EbayConnector, RelistingPublishesTheWithdrawnOfferAgainAtItsNewPrice) {
  connect();
  sync::RemoteListing l = listing(9);
  const sync::Published first = connector->publish(connection, l, wall_now());
  l.external_id = first.external_id;
  connector->end(connection, l, wall_now());

  l.price = 17;
  const sync::Published relisted = connector->publish(connection, l, wall_now());
  EXPECT_EQ(relisted.external_id, first.external_id);
  EXPECT_FALSE(relisted.marketplace_listing_id.empty());
  const EbayOfferState offer = offer_of("PW-9");
  EXPECT_EQ(offer.status, "PUBLISHED");
  EXPECT_EQ(offer.listingStatus, "ACTIVE");
  EXPECT_EQ(offer.price, "17.00");
  EXPECT_EQ(offer.listingId, relisted.marketplace_listing_id);
  const auto state = simulator.state();
  EXPECT_EQ(state.applied("createOffer"), 1);
  EXPECT_EQ(state.applied("publishOffer"), 2);
}

// --- tokens

TEST_F(EbayConnector, AnAccessTokenEbayNoLongerTakesIsRenewedOnceAndTheCallMadeAgain) {
  connect();
  const std::string before = connection.access_token;
  simulator.expireAccessTokens();

  EXPECT_NO_THROW(connector->sales_since(connection, wall_now() - 60'000, wall_now()));
  EXPECT_NE(connection.access_token, before);
  EXPECT_TRUE(connection.changed);
  const auto state = simulator.state();
  EXPECT_EQ(state.applied("token"), 2);  // the consent's and the renewal
  EXPECT_EQ(state.requests("getOrders"), 2);
  EXPECT_EQ(state.applied("getOrders"), 1);
}

TEST_F(EbayConnector, ATokenAboutToExpireIsRenewedBeforeTheCall) {
  connect();
  const std::string before = connection.access_token;
  connection.access_token_expires_at = wall_now() + 60'000;

  connector->sales_since(connection, wall_now() - 60'000, wall_now());
  EXPECT_NE(connection.access_token, before);
  EXPECT_GT(connection.access_token_expires_at, wall_now() + 3'600'000);
  EXPECT_EQ(simulator.state().requests("getOrders"), 1);
}

TEST_F(EbayConnector, ARefusedRenewalNeedsANewConsent) {
  connect();
  simulator.expireAccessTokens();
  simulator.refuseRefreshes();
  const auto refused = failure_of([&] { connector->sales_since(connection, wall_now() - 60'000, wall_now()); });
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->kind(), Kind::Unauthorized);
  const std::string message = refused->what();
  EXPECT_NE(message.find("connect eBay again"), std::string::npos) << message;
  EXPECT_EQ(message.find(connection.refresh_token), std::string::npos) << message;
  EXPECT_EQ(message.find(connection.client_secret), std::string::npos) << message;

  // A refresh token past its lifetime is not even offered to eBay.
  simulator.refuseRefreshes(false);
  const int renewals = simulator.state().requests("token");
  connection.refresh_token_expires_at = wall_now() - 1;
  connection.access_token_expires_at = 0;
  const auto expired = failure_of([&] { connector->sales_since(connection, wall_now() - 60'000, wall_now()); });
  ASSERT_TRUE(expired);
  EXPECT_EQ(expired->kind(), Kind::Unauthorized);
  EXPECT_EQ(simulator.state().requests("token"), renewals);
}

// --- eBay's limits and refusals

TEST_F(EbayConnector, TooManyRequestsOrAFailingEbayIsWorthAnotherTryLater) {
  connect();
  struct Case {
    std::string label;
    EbayFault fault;
    std::optional<Millis> retry_after;
  };
  const std::vector<Case> cases = {
      {"too many requests, with a delay",
       {EbayFaultKind::TooManyRequests, "GET", "/sell/fulfillment/v1/order", 1, std::chrono::seconds(30)},
       30'000},
      {"too many requests", {EbayFaultKind::TooManyRequests, "GET", "/sell/fulfillment/v1/order"}, std::nullopt},
      {"a system error", {EbayFaultKind::ServerError, "GET", "/sell/fulfillment/v1/order"}, std::nullopt},
      {"no answer", {EbayFaultKind::DropAnswer, "GET", "/sell/fulfillment/v1/order"}, std::nullopt},
  };
  for (const Case& c : cases) {
    simulator.addFault(c.fault);
    const auto failed = failure_of([&] { connector->sales_since(connection, wall_now() - 60'000, wall_now()); });
    ASSERT_TRUE(failed) << c.label;
    EXPECT_EQ(failed->kind(), Kind::Transient) << c.label;
    EXPECT_EQ(failed->retry_after(), c.retry_after) << c.label;
    EXPECT_FALSE(std::string(failed->what()).empty()) << c.label;
  }
  EXPECT_NO_THROW(connector->sales_since(connection, wall_now() - 60'000, wall_now()));
}

TEST_F(EbayConnector, EbaysRefusalReachesTheSellerInItsOwnWords) {
  connect();
  // Cell phones do not take the used grades of books and media.
  sync::RemoteListing phone = listing(21, 350);
  phone.title = "Apple iPhone 13, 128 GB, unlocked";
  phone.category_id = "9355";
  phone.condition = ItemCondition::Good;
  phone.item_specifics = {{"Brand", "Apple"}, {"Model", "Apple iPhone 13"}};
  const auto refused = failure_of([&] { connector->publish(connection, phone, wall_now()); });
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->kind(), Kind::Refused);
  const std::string message = refused->what();
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(message.rfind("eBay refused the request", 0), std::string::npos) << "not eBay's words: " << message;
  std::string lowered = message;
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char ch) { return std::tolower(ch); });
  EXPECT_NE(lowered.find("condition"), std::string::npos) << message;

  // The condition eBay takes for phones.
  phone.condition = ItemCondition::LikeNew;
  EXPECT_NO_THROW(connector->publish(connection, phone, wall_now()));
  EXPECT_EQ(offer_of("PW-21").status, "PUBLISHED");
}

TEST_F(EbayConnector, AnAccountWithoutAPolicyOrALocationIsToldWhatToCreate) {
  EbaySellerAccount no_returns = EbaySellerAccount::sample("-2");
  no_returns.returnPolicies.clear();
  simulator.addAccount(no_returns);
  sync::Connection without_policy = connection_for(no_returns);
  connect(without_policy);
  const auto no_policy = failure_of([&] { connector->publish(without_policy, listing(1), wall_now()); });
  ASSERT_TRUE(no_policy);
  EXPECT_EQ(no_policy->kind(), Kind::Refused);
  EXPECT_EQ(std::string(no_policy->what()),
            "Your eBay account has no return policy: create one in eBay's business policies (Account, Business "
            "policies), then publish again");

  EbaySellerAccount no_location = EbaySellerAccount::sample("-3");
  simulator.addAccount(no_location);
  sync::Connection without_location = connection_for(no_location, "");
  connect(without_location);
  const auto nowhere = failure_of([&] { connector->publish(without_location, listing(1), wall_now()); });
  ASSERT_TRUE(nowhere);
  EXPECT_EQ(nowhere->kind(), Kind::Refused);
  EXPECT_NE(std::string(nowhere->what()).find("postal code"), std::string::npos) << nowhere->what();

  // An account's own location is used as it is.
  EbaySellerAccount located = EbaySellerAccount::sample("-4");
  located.location = pw::testing::EbayInventoryLocation{"WAREHOUSE-1", "10001", "US", "Main"};
  simulator.addAccount(located);
  sync::Connection with_location = connection_for(located, "");
  connect(with_location);
  connector->publish(with_location, listing(1), wall_now());
  EXPECT_EQ(nlohmann::json::parse(with_location.account_setup).at("merchantLocationKey"), "WAREHOUSE-1");
  EXPECT_EQ(simulator.state().applied("createInventoryLocation"), 0);
}

// --- orders and listings

TEST_F(EbayConnector, SalesComePageByPageOneLineEachOldestChangeFirst) {
  connect();
  const Millis since = wall_now() - 1'000;
  constexpr int kSales = 205;  // more than one page of 200
  std::map<std::string, std::string> listing_of_sku;
  for (int id = 1; id <= kSales; ++id) {
    const auto published = connector->publish(connection, listing(id), wall_now());
    listing_of_sku["PW-" + std::to_string(id)] = published.marketplace_listing_id;
    simulator.createOrder({"PW-" + std::to_string(id), "", "buyer_" + std::to_string(id), std::nullopt, ""});
  }

  const std::vector<sync::RemoteOrder> sales = connector->sales_since(connection, since, wall_now());
  ASSERT_EQ(sales.size(), static_cast<std::size_t>(kSales));
  std::set<std::string> orders;
  for (std::size_t i = 0; i < sales.size(); ++i) {
    const sync::RemoteOrder& sale = sales[i];
    orders.insert(sale.order_id);
    ASSERT_TRUE(listing_of_sku.count(sale.sku)) << sale.sku;
    EXPECT_EQ(sale.marketplace_listing_id, listing_of_sku.at(sale.sku));
    EXPECT_EQ(sale.buyer, "buyer_" + sale.sku.substr(3));
    EXPECT_DOUBLE_EQ(sale.price, 19.99);
    EXPECT_FALSE(sale.cancelled);
    EXPECT_GE(sale.sold_at, since);
    if (i > 0) {
      EXPECT_LE(sales[i - 1].last_modified_at, sale.last_modified_at);
    }
  }
  EXPECT_EQ(orders.size(), static_cast<std::size_t>(kSales));
  EXPECT_EQ(simulator.state().requests("getOrders"), 2);

  // eBay refuses a start in its future: a clock a little ahead is not refused.
  EXPECT_NO_THROW(connector->sales_since(connection, wall_now() + 5'000, wall_now()));
}

TEST_F(EbayConnector, TheAccountsListingsComePageByPage) {
  connect();
  constexpr int kListings = 30;  // more than one page of 25
  for (int id = 1; id <= kListings; ++id) connector->publish(connection, listing(id, 10 + id), wall_now());

  std::map<std::string, sync::AccountListing> seen;
  std::optional<std::string> cursor;
  int pages = 0;
  do {
    const sync::AccountListingsPage page = connector->account_listings(connection, cursor, wall_now());
    for (const auto& l : page.listings) seen[l.sku] = l;
    cursor = page.next_cursor;
    ASSERT_LT(++pages, 10) << "the pages never end";
  } while (cursor);
  EXPECT_EQ(pages, 2);
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kListings));
  const sync::AccountListing& one = seen.at("PW-7");
  EXPECT_EQ(one.title, listing(7).title);
  EXPECT_DOUBLE_EQ(one.price, 17);
  EXPECT_EQ(one.external_id, offer_of("PW-7").offerId);
  EXPECT_EQ(one.marketplace_listing_id, offer_of("PW-7").listingId);
  EXPECT_EQ(one.url, simulator.baseUrl() + "/itm/" + one.marketplace_listing_id);

  const auto forged = failure_of([&] { connector->account_listings(connection, "offset=0/../../x", wall_now()); });
  ASSERT_TRUE(forged);
  EXPECT_EQ(forged->kind(), Kind::Refused);
}

// --- categories

TEST_F(EbayConnector, CategoriesAndTheirRequiredSpecificsComeFromTheCategoryTree) {
  connect();
  const auto phones = connector->suggest_categories(connection, "Unlocked iPhone 13 128GB", wall_now());
  ASSERT_FALSE(phones.empty());
  EXPECT_EQ(phones.front().id, "9355");
  EXPECT_EQ(phones.front().name, "Cell Phones & Smartphones");
  EXPECT_EQ(phones.front().path, "Cell Phones & Accessories > Cell Phones & Smartphones");

  const auto phone_specifics = connector->required_specifics(connection, "9355", wall_now());
  std::map<std::string, std::vector<std::string>> required;
  for (const auto& s : phone_specifics) required[s.name] = s.values;
  EXPECT_EQ(required, (std::map<std::string, std::vector<std::string>>{{"Brand", {}}, {"Model", {}}}));

  const auto shirt_specifics = connector->required_specifics(connection, "15687", wall_now());
  required.clear();
  for (const auto& s : shirt_specifics) required[s.name] = s.values;
  EXPECT_EQ(required.at("Size"), (std::vector<std::string>{"XS", "S", "M", "L", "XL", "XXL"}));
  EXPECT_TRUE(required.at("Brand").empty()) << "a free-text specific offers no list to choose from";

  // The tree's id is kept with the account.
  connector->suggest_categories(connection, "Men's t-shirt", wall_now());
  EXPECT_EQ(simulator.state().requests("getDefaultCategoryTreeId"), 1);
  EXPECT_EQ(setup().at("categoryTreeId"), "0");

  EXPECT_TRUE(connector->suggest_categories(connection, "   ", wall_now()).empty());
  const auto hostile = failure_of([&] { connector->required_specifics(connection, "9355&x=1", wall_now()); });
  ASSERT_TRUE(hostile);
  EXPECT_EQ(hostile->kind(), Kind::Refused);
}

}  // namespace
}  // namespace pw::marketplaces
