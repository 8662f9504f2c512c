// The sync core against the local eBay simulator: what a local change
// queues, how the outbox delivers it through faults, how a poll applies an
// order once and ends the item everywhere else, and that the secrets stay
// sealed. The clock is the test's; the simulator's own tokens and dates run
// on real time, which the connector never compares with ours.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "ebay_simulator.h"
#include "marketplaces/ebay/ebay_connector.h"
#include "marketplaces/http_client.h"
#include "support.h"
#include "sync/outbox.h"
#include "sync/sync_service.h"

namespace pw::test {
namespace {

using testing::EbayFault;
using testing::EbayFaultKind;
using testing::EbaySimulator;

constexpr const char* kPlainCategory = "88433";  // needs no item specifics
constexpr const char* kPhones = "9355";          // needs Brand and Model

struct SyncRig {
  explicit SyncRig(const std::optional<std::string>& db = std::nullopt, const std::string& key_file = "")
      : store(db),
        sync(*store,
             key_file.empty() ? sync::SecretBox::ephemeral() : sync::SecretBox::from_key_file(key_file),
             connectors(simulator_url()), [this] { return now.load(); }),
        api(*store, [this] { return now.load(); }, &sync) {}

  // Set by the test that owns the simulator before the rig is built.
  static std::string& simulator_url() {
    static std::string url;
    return url;
  }
  static std::vector<std::unique_ptr<sync::Connector>> connectors(const std::string& url) {
    std::vector<std::unique_ptr<sync::Connector>> list;
    list.push_back(marketplaces::make_ebay_connector(url));
    return list;
  }

  void connect(EbaySimulator& simulator) {
    const auto account = testing::EbaySellerAccount::sample();
    sync::ConnectRequest request;
    request.environment = "sandbox";
    request.client_id = account.clientId;
    request.client_secret = account.clientSecret;
    request.ru_name = account.ruName;
    request.postal_code = "95125";
    sync.connect(Marketplace::Ebay, request);
    const auto entry = sync.complete_consent(Marketplace::Ebay, std::nullopt, simulator.grantConsent(account.clientId));
    ASSERT_EQ(entry.status, ConnectionStatus::Connected);
  }

  Listing listing(Marketplace marketplace, const std::string& pwid, const char* category = kPlainCategory) {
    NewListing n;
    n.pwid = pwid;
    n.marketplace = marketplace;
    n.title = "Vintage brass desk lamp";
    n.price = 48;
    n.condition = ItemCondition::New;
    n.photo_urls = std::vector<std::string>{"https://img.example.test/lamp.jpg"};
    if (marketplace == Marketplace::Ebay && category) n.category_id = category;
    return store->create_listing(n, now);
  }

  Listing published_on_ebay(const std::string& pwid) {
    const Listing l = listing(Marketplace::Ebay, pwid);
    store->apply(l.id, ListingAction::Publish, now);
    sync.deliver_due();
    return *store->listing(l.id);
  }

  ApiResponse call(const std::string& method, const std::string& path, const std::string& body = "") {
    ApiRequest request;
    request.method = method;
    request.path = path;
    request.body = body;
    return api.handle(request);
  }

  void advance(Millis by) { now += by; }

  std::atomic<Millis> now{system_clock()()};
  TestStore store;
  sync::SyncService sync;
  Api api;
};

class MarketplaceSync : public ::testing::Test {
 protected:
  void SetUp() override { SyncRig::simulator_url() = simulator.baseUrl(); }
  EbaySimulator simulator;
};

void set_inventory_sync_on(Store& store) {
  Settings settings = store.settings();
  settings.automation.inventory_sync = true;
  store.save_settings(settings);
}

std::vector<RemoteOperation> operations_of(SyncRig& rig, std::int64_t listing) {
  OperationFilter filter;
  filter.listing = listing;
  return rig.store->operations(filter);
}

std::vector<ListingEventKind> events_of(SyncRig& rig, std::int64_t listing) {
  std::vector<ListingEventKind> kinds;
  for (const auto& e : rig.store->history(listing)) kinds.push_back(e.event);
  return kinds;
}

std::string fixture(const std::string& name) {
  std::ifstream file(PW_TEST_FIXTURES_DIR "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST_F(MarketplaceSync, APublishReachesEbayAndTheListingKeepsItsOfferAndPage) {
  SyncRig rig;
  rig.connect(simulator);
  const PhotoUpload photo = rig.store->upload_photo(fixture("upright-with-gps.jpg"), "image/jpeg", rig.now);
  NewListing n;
  n.pwid = "LAMP-1";
  n.title = "Vintage brass desk lamp";
  n.price = 48;
  n.category_id = kPlainCategory;
  n.photo_urls = std::vector<std::string>{photo_path(photo.photo.id), "https://img.example.test/lamp-2.jpg"};
  const Listing draft = rig.store->create_listing(n, rig.now);
  const Listing queued = rig.store->apply(draft.id, ListingAction::Publish, rig.now);
  EXPECT_EQ(queued.status, ListingStatus::Active);
  EXPECT_EQ(queued.sync_state, SyncState::Pending);
  EXPECT_EQ(rig.sync.deliver_due(), 1);

  const Listing live = *rig.store->listing(draft.id);
  EXPECT_EQ(live.sync_state, SyncState::Synced) << operations_of(rig, draft.id).at(0).last_error.value_or("");
  ASSERT_TRUE(live.external_id);
  ASSERT_TRUE(live.external_url);
  const auto state = simulator.state();
  ASSERT_EQ(state.offers.size(), 1u);
  EXPECT_EQ(state.offers[0].sku, sync::sku_of(draft.id));
  EXPECT_EQ(state.offers[0].status, "PUBLISHED");
  EXPECT_EQ(state.offers[0].price, "48.00");
  // The stored photo went through eBay's media upload, the web address as it is.
  ASSERT_EQ(state.images.size(), 1u);
  ASSERT_EQ(state.inventoryItems.size(), 1u);
  EXPECT_EQ(state.inventoryItems[0].imageUrls,
            (std::vector<std::string>{state.images[0].imageUrl, "https://img.example.test/lamp-2.jpg"}));
  EXPECT_NE(live.external_url->find(state.offers[0].listingId), std::string::npos);
  EXPECT_EQ(events_of(rig, draft.id).back(), ListingEventKind::Synced);

  // A price change and an end follow it there, in order.
  rig.store->change_price(draft.id, PriceChange{39.5, std::nullopt}, rig.now);
  rig.store->apply(draft.id, ListingAction::End, rig.now);
  EXPECT_EQ(rig.sync.deliver_due(), 2);
  const auto after = simulator.state();
  EXPECT_EQ(after.offers[0].price, "39.50");
  EXPECT_EQ(after.offers[0].listingStatus, "ENDED");
  EXPECT_EQ(rig.store->listing(draft.id)->sync_state, SyncState::Synced);
}

TEST_F(MarketplaceSync, DeletingALiveListingEndsItOnEbay) {
  SyncRig rig;
  rig.connect(simulator);
  const Listing live = rig.published_on_ebay("GONE-1");
  rig.store->delete_listing(live.id, rig.now);
  EXPECT_EQ(rig.sync.deliver_due(), 1);
  EXPECT_EQ(simulator.state().offers.at(0).listingStatus, "ENDED");
  EXPECT_EQ(operations_of(rig, live.id).at(0).state, OperationState::Done);
}

TEST_F(MarketplaceSync, APublishEbayWouldRefuseIsRefusedFirstWhileEbayIsConnected) {
  SyncRig rig;
  const Listing unconnected = rig.listing(Marketplace::Ebay, "NO-CAT-1", nullptr);
  EXPECT_EQ(rig.store->apply(unconnected.id, ListingAction::Publish, rig.now).sync_state, SyncState::Local);
  rig.connect(simulator);
  const Listing no_category = rig.listing(Marketplace::Ebay, "NO-CAT-2", nullptr);
  Listing no_photo = rig.listing(Marketplace::Ebay, "NO-PHOTO-1");
  ListingChanges without_photos;
  without_photos.photo_urls = std::optional<std::vector<std::string>>();
  no_photo = rig.store->update_listing(no_photo.id, without_photos, rig.now);
  const std::vector<std::pair<Listing, std::string>> cases = {
      {no_category, "Choose an eBay category before publishing"},
      {no_photo, "Add at least one photo before publishing on eBay"},
  };
  for (const auto& [listing, message] : cases) {
    SCOPED_TRACE(message);
    try {
      rig.store->apply(listing.id, ListingAction::Publish, rig.now);
      ADD_FAILURE() << "published";
    } catch (const RequestError& e) {
      EXPECT_EQ(e.status(), 409);
      EXPECT_EQ(e.what(), message);
    }
    EXPECT_EQ(rig.store->listing(listing.id)->status, ListingStatus::Draft);
  }
  EXPECT_TRUE(rig.store->operations({}).empty());
}

// Each fault leaves exactly one offer on eBay, however many attempts it took.
TEST_F(MarketplaceSync, FaultsAreRetriedWithoutASecondOffer) {
  struct Case {
    const char* name;
    EbayFault fault;
  };
  const std::vector<Case> cases = {
      {"a 500 on the offer", {EbayFaultKind::ServerError, "POST", "/sell/inventory/v1/offer", 1}},
      {"the offer made, its answer lost", {EbayFaultKind::DropAnswer, "POST", "/sell/inventory/v1/offer", 1}},
      {"the publish made, its answer lost", {EbayFaultKind::DropAnswer, "POST", "/sell/inventory/v1/offer/", 1}},
      {"the item stored, its answer lost", {EbayFaultKind::DropAnswer, "PUT", "/sell/inventory/v1/inventory_item/", 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    simulator.reset();
    SyncRig rig;
    rig.connect(simulator);
    const Listing draft = rig.listing(Marketplace::Ebay, std::string("FAULT-") + c.name);
    simulator.addFault(c.fault);
    rig.store->apply(draft.id, ListingAction::Publish, rig.now);
    rig.sync.deliver_due();
    auto operation = operations_of(rig, draft.id).at(0);
    EXPECT_EQ(operation.state, OperationState::Pending);
    EXPECT_EQ(operation.attempts, 1);
    ASSERT_TRUE(operation.last_error);
    // Not before its back-off, then once.
    EXPECT_EQ(rig.sync.deliver_due(), 0);
    rig.advance(5'000);
    EXPECT_EQ(rig.sync.deliver_due(), 1);
    operation = operations_of(rig, draft.id).at(0);
    EXPECT_EQ(operation.state, OperationState::Done);
    const auto state = simulator.state();
    EXPECT_EQ(state.offers.size(), 1u);
    EXPECT_EQ(state.applied("createOffer"), 1);
    EXPECT_EQ(state.offers.at(0).status, "PUBLISHED");
    EXPECT_EQ(rig.store->listing(draft.id)->sync_state, SyncState::Synced);
  }
}

TEST_F(MarketplaceSync, ARetryAfterIsWaitedFor) {
  SyncRig rig;
  rig.connect(simulator);
  const Listing draft = rig.listing(Marketplace::Ebay, "WAIT-1");
  simulator.addFault({EbayFaultKind::TooManyRequests, "", "/sell/inventory/v1/", 1, std::chrono::seconds(120)});
  rig.store->apply(draft.id, ListingAction::Publish, rig.now);
  rig.sync.deliver_due();
  const auto waiting = operations_of(rig, draft.id).at(0);
  EXPECT_GE(waiting.next_attempt_at, rig.now + 120'000);
  rig.advance(60'000);
  EXPECT_EQ(rig.sync.deliver_due(), 0);
  rig.advance(61'000);
  EXPECT_EQ(rig.sync.deliver_due(), 1);
  EXPECT_EQ(operations_of(rig, draft.id).at(0).state, OperationState::Done);
}

TEST_F(MarketplaceSync, BackOffGrowsAndEndsInFailedAfterTheLastAttempt) {
  SyncRig rig;
  rig.connect(simulator);
  const Listing draft = rig.listing(Marketplace::Ebay, "DOWN-1");
  simulator.addFault({EbayFaultKind::ServerError, "", "/sell/inventory/v1/", 1000});
  rig.store->apply(draft.id, ListingAction::Publish, rig.now);
  Millis last_delay = 0;
  for (int attempt = 1; attempt <= 10; ++attempt) {
    rig.sync.deliver_due();
    const auto operation = operations_of(rig, draft.id).at(0);
    EXPECT_EQ(operation.attempts, attempt);
    if (operation.state == OperationState::Failed) break;
    const Millis delay = operation.next_attempt_at - rig.now;
    EXPECT_GT(delay, last_delay * 1.2) << "attempt " << attempt;  // doubles, give or take its jitter
    last_delay = delay;
    rig.now = operation.next_attempt_at;
  }
  const auto failed = operations_of(rig, draft.id).at(0);
  EXPECT_EQ(failed.state, OperationState::Failed);
  EXPECT_EQ(rig.store->listing(draft.id)->sync_state, SyncState::Failed);
  EXPECT_EQ(simulator.state().offers.size(), 0u);
}

TEST_F(MarketplaceSync, ARefusedPublishShowsEbaysWordsAndRetryWorksOnceFixed) {
  SyncRig rig;
  rig.connect(simulator);
  const Listing phone = rig.listing(Marketplace::Ebay, "PHONE-1", kPhones);
  rig.store->apply(phone.id, ListingAction::Publish, rig.now);
  rig.sync.deliver_due();
  const Listing refused = *rig.store->listing(phone.id);
  EXPECT_EQ(refused.sync_state, SyncState::Failed);
  ASSERT_TRUE(refused.sync_error);
  EXPECT_NE(refused.sync_error->find("Brand"), std::string::npos) << *refused.sync_error;
  EXPECT_EQ(events_of(rig, phone.id).back(), ListingEventKind::SyncFailed);
  const auto failed = operations_of(rig, phone.id).at(0);
  EXPECT_EQ(failed.state, OperationState::Failed);

  ListingChanges specifics;
  specifics.item_specifics = ItemSpecifics{{"Brand", "Apple"}, {"Model", "Apple iPhone 13"}};
  rig.store->update_listing(phone.id, specifics, rig.now);
  const ApiResponse retried = rig.call("POST", "/operations/" + std::to_string(failed.id) + "/retry");
  EXPECT_EQ(retried.status, 200) << retried.serialised();
  EXPECT_EQ(rig.call("POST", "/operations/" + std::to_string(failed.id) + "/retry").status, 409);
  rig.sync.deliver_due();
  EXPECT_EQ(rig.store->listing(phone.id)->sync_state, SyncState::Synced);
  EXPECT_EQ(simulator.state().offers.at(0).status, "PUBLISHED");
}

TEST_F(MarketplaceSync, AnExpiredTokenIsRefreshedAndARefusedRefreshNeedsTheSeller) {
  SyncRig rig;
  rig.connect(simulator);
  const Listing first = rig.listing(Marketplace::Ebay, "TOKEN-1");
  simulator.expireAccessTokens();
  rig.store->apply(first.id, ListingAction::Publish, rig.now);
  rig.sync.deliver_due();
  EXPECT_EQ(rig.store->listing(first.id)->sync_state, SyncState::Synced);
  EXPECT_EQ(simulator.state().applied("token"), 2);  // the consent's code, then one refresh

  simulator.expireAccessTokens();
  simulator.refuseRefreshes();
  const Listing second = rig.listing(Marketplace::Ebay, "TOKEN-2");
  rig.store->apply(second.id, ListingAction::Publish, rig.now);
  rig.sync.deliver_due();
  const auto entry = rig.sync.connections().at(0);
  EXPECT_EQ(entry.status, ConnectionStatus::NeedsAttention);
  ASSERT_TRUE(entry.last_error);
  const auto waiting = operations_of(rig, second.id).at(0);
  EXPECT_EQ(waiting.state, OperationState::Pending);
  EXPECT_EQ(waiting.attempts, 0);  // waiting for the seller is not a failed attempt
}

TEST_F(MarketplaceSync, AnOrderSellsTheListingOnceAndEndsTheItemEverywhereElse) {
  SyncRig rig;
  set_inventory_sync_on(*rig.store);
  rig.connect(simulator);
  const Listing ebay = rig.published_on_ebay("ITEM-1");
  const auto copies = rig.store->cross_list(ebay.id, {Marketplace::Mercari}, rig.now);
  rig.store->apply(copies.at(0).id, ListingAction::Publish, rig.now);
  const auto order = simulator.createOrder({sync::sku_of(ebay.id), "", "ada_buys", std::nullopt, ""});

  rig.advance(30'000);
  ASSERT_TRUE(rig.sync.poll(Marketplace::Ebay));
  const Listing sold = *rig.store->listing(ebay.id);
  EXPECT_EQ(sold.status, ListingStatus::Sold);
  EXPECT_EQ(sold.sold_to, "ada_buys");
  EXPECT_EQ(sold.sold_price, 48);
  EXPECT_EQ(sold.fees, 6.66);  // eBay's fee from the order (13.25 % and 0.30), not the local default
  const Listing mercari = *rig.store->listing(copies.at(0).id);
  EXPECT_EQ(mercari.status, ListingStatus::Ended);
  // The seller listed it on Mercari by hand; now it must end there by hand.
  const auto tasks = rig.store->open_tasks();
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].action, TaskAction::End);
  EXPECT_EQ(tasks[0].listing, mercari.id);
  EXPECT_EQ(tasks[0].reason, "End this listing on Mercari");

  // The next poll reads the same order again (the overlap): nothing changes.
  const std::string before = [&] {
    std::ostringstream out;
    for (const auto& e : rig.store->history(ebay.id)) out << code(e.event) << ";";
    return out.str();
  }();
  rig.advance(30'000);
  ASSERT_TRUE(rig.sync.poll(Marketplace::Ebay));
  std::ostringstream after;
  for (const auto& e : rig.store->history(ebay.id)) after << code(e.event) << ";";
  EXPECT_EQ(after.str(), before);
  EXPECT_TRUE(rig.store->open_alerts().empty());
  EXPECT_EQ(rig.store->open_tasks().size(), 1u);
  (void)order;
}

TEST_F(MarketplaceSync, ASaleOfAnItemThatHadSoldRaisesADoubleSaleAlert) {
  SyncRig rig;
  set_inventory_sync_on(*rig.store);
  rig.connect(simulator);
  const Listing ebay = rig.published_on_ebay("TWICE-1");
  const auto mercari = rig.store->cross_list(ebay.id, {Marketplace::Mercari}, rig.now).at(0);
  rig.store->apply(mercari.id, ListingAction::Publish, rig.now);
  // Sold on Mercari by hand; before the eBay end goes out, eBay sells it too.
  simulator.addFault({EbayFaultKind::ServerError, "POST", "/sell/inventory/v1/offer/", 5});
  rig.store->mark_sold(mercari.id, Sale{40, std::string("bea")}, rig.now);
  rig.sync.deliver_due();
  const auto order = simulator.createOrder({sync::sku_of(ebay.id), "", "cy_buys", std::nullopt, ""});
  rig.advance(30'000);
  ASSERT_TRUE(rig.sync.poll(Marketplace::Ebay));

  const auto alerts = rig.store->open_alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].kind, AlertKind::DoubleSale);
  EXPECT_EQ(alerts[0].pwid, "TWICE-1");
  EXPECT_EQ(alerts[0].listing_ids, (std::vector<std::int64_t>{mercari.id, ebay.id}));
  EXPECT_NE(alerts[0].detail.find(order.orderId), std::string::npos) << alerts[0].detail;
  EXPECT_NE(alerts[0].detail.find("Mercari"), std::string::npos) << alerts[0].detail;
  // Dismissed, it stays away; the same order read again raises no second one.
  EXPECT_EQ(rig.call("POST", "/alerts/" + std::to_string(alerts[0].id) + "/dismiss").status, 200);
  rig.advance(30'000);
  rig.sync.poll(Marketplace::Ebay);
  EXPECT_TRUE(rig.store->open_alerts().empty());
}

TEST_F(MarketplaceSync, TheSecretsAppearInNoAnswerNoLogAndNoByteOfTheStore) {
  if (on_postgres()) GTEST_SKIP() << "reads the SQLite file's bytes";
  TempDir dir;
  const std::string db = dir.path() + "/listings.db";
  const std::string key_file = dir.path() + "/secrets.key";
  ::testing::internal::CaptureStderr();
  std::string answers;
  std::string access_token;
  std::string refresh_token;
  {
    SyncRig rig(db, key_file);
    rig.connect(simulator);
    const Listing live = rig.published_on_ebay("SECRET-1");
    simulator.expireAccessTokens();  // a refresh, so that two access tokens were issued
    rig.store->change_price(live.id, PriceChange{30, std::nullopt}, rig.now);
    rig.sync.deliver_due();
    for (const char* path : {"/connections", "/operations", "/tasks", "/alerts", "/listings"}) {
      answers += rig.call("GET", path).serialised();
    }
    const auto stored = rig.store->connections().at(0);
    const Json opened = Json::parse(sync::SecretBox::from_key_file(key_file).open(stored.sealed_secrets));
    access_token = opened["accessToken"];
    refresh_token = opened["refreshToken"];
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  std::ifstream file(db, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::ifstream wal(db + "-wal", std::ios::binary);
  const std::string wal_bytes((std::istreambuf_iterator<char>(wal)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(access_token.empty());
  ASSERT_FALSE(refresh_token.empty());
  for (const std::string& secret :
       {testing::EbaySellerAccount::sample().clientSecret, access_token, refresh_token}) {
    EXPECT_EQ(bytes.find(secret), std::string::npos);
    EXPECT_EQ(wal_bytes.find(secret), std::string::npos);
    EXPECT_EQ(answers.find(secret), std::string::npos);
    EXPECT_EQ(log.find(secret), std::string::npos);
  }
  // The key file is its owner's alone.
  struct stat info {};
  ASSERT_EQ(stat(key_file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);
}

TEST_F(MarketplaceSync, ConsentChecksTheStateAndTheExchange) {
  SyncRig rig;
  const auto account = testing::EbaySellerAccount::sample();
  const ApiResponse connected = rig.call(
      "PUT", "/connections/EBAY",
      Json{{"environment", "sandbox"}, {"clientId", account.clientId}, {"clientSecret", account.clientSecret},
           {"ruName", account.ruName}}
          .dump());
  ASSERT_EQ(connected.status, 200) << connected.serialised();
  EXPECT_EQ(connected.body["status"], "NEEDS_ATTENTION");
  const std::string consent_url = connected.body["consentUrl"];
  EXPECT_EQ(connected.serialised().find(account.clientSecret), std::string::npos);

  struct Case {
    const char* name;
    std::string body;
    int status;
  };
  const std::string code = simulator.grantConsent(account.clientId);
  const std::vector<Case> cases = {
      {"another consent's state", Json{{"redirectUrl", "https://x.test/accepted?state=0000&code=" + code}}.dump(), 400},
      {"no code", Json{{"redirectUrl", "https://x.test/accepted?state=abc"}}.dump(), 400},
      {"declined", Json{{"redirectUrl", "https://x.test/declined?error=access_denied"}}.dump(), 400},
      {"a code eBay refuses", Json{{"code", "v^1.1#not-a-code"}}.dump(), 400},
      {"an unknown member", Json{{"redirect", "x"}}.dump(), 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ApiResponse answer = rig.call("POST", "/connections/EBAY/consent", c.body);
    EXPECT_EQ(answer.status, c.status) << answer.serialised();
    EXPECT_EQ(rig.sync.connections().at(0).status, ConnectionStatus::NeedsAttention);
  }
  const auto state_at = consent_url.find("state=");
  ASSERT_NE(state_at, std::string::npos);
  const std::string state = consent_url.substr(state_at + 6, consent_url.find('&', state_at) - state_at - 6);
  const ApiResponse done = rig.call(
      "POST", "/connections/EBAY/consent",
      Json{{"redirectUrl", simulator.baseUrl() + "/consent/accepted?state=" + state + "&code=" +
                                 marketplaces::url_encode(code) + "&expires_in=299"}}.dump());
  ASSERT_EQ(done.status, 200) << done.serialised();
  EXPECT_EQ(done.body["status"], "CONNECTED");
  EXPECT_EQ(done.body["accountName"], account.username);

  EXPECT_EQ(rig.call("PUT", "/connections/MERCARI", "{}").status, 409);
  EXPECT_EQ(rig.call("DELETE", "/connections/EBAY").status, 200);
  EXPECT_EQ(rig.sync.connections().at(0).status, ConnectionStatus::NotConnected);
}

TEST_F(MarketplaceSync, TwoInstancesOnOneDatabaseApplyEachOrderOnceWithOnePoller) {
  if (!on_postgres()) GTEST_SKIP() << "several instances share a PostgreSQL store";
  TempDir dir;
  const std::string db = database_for(dir.path() + "/shared");
  const std::string key_file = dir.path() + "/secrets.key";
  SyncRig first(db, key_file);
  SyncRig second(db, key_file);
  set_inventory_sync_on(*first.store);
  first.connect(simulator);
  std::vector<std::int64_t> ids;
  for (int i = 0; i < 6; ++i) ids.push_back(first.published_on_ebay("SHARED-" + std::to_string(i)).id);
  for (auto id : ids) simulator.createOrder({sync::sku_of(id), "", "buyer" + std::to_string(id), std::nullopt, ""});
  simulator.addFault({EbayFaultKind::Delay, "GET", "/sell/fulfillment/v1/order", 2, {}, std::chrono::milliseconds(300)});

  for (SyncRig* rig : {&first, &second}) rig->advance(30'000);
  bool polled[2] = {false, false};
  std::thread a([&] { polled[0] = first.sync.poll(Marketplace::Ebay); });
  std::thread b([&] { polled[1] = second.sync.poll(Marketplace::Ebay); });
  a.join();
  b.join();
  EXPECT_NE(polled[0], polled[1]) << "one poller at a time";
  EXPECT_EQ(simulator.state().requests("getOrders"), 1);
  for (auto id : ids) {
    const auto history = first.store->history(id);
    EXPECT_EQ(std::count_if(history.begin(), history.end(),
                            [](const ListingEvent& e) { return e.event == ListingEventKind::Sold; }),
              1);
  }
  // The second instance's poll, later, reads the same orders and changes nothing.
  second.advance(30'000);
  EXPECT_TRUE(second.sync.poll(Marketplace::Ebay));
  EXPECT_TRUE(first.store->open_alerts().empty());
}

}  // namespace
}  // namespace pw::test
