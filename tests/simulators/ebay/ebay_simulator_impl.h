#pragma once
// The simulator's inside, shared by the files that answer each API. One mutex
// guards all of it: a handler runs whole under it, so every answer sees and
// leaves a consistent state.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "ebay_documents.h"
#include "ebay_simulator.h"

namespace pw::testing::ebay {

using Clock = std::chrono::system_clock;
using Json = nlohmann::json;
using Parameters = std::vector<std::pair<std::string, std::string>>;

std::string isoTime(Clock::time_point at);  // 2026-12-29T10:00:00.000Z
std::optional<Clock::time_point> parseIsoTime(const std::string& text);
std::string htmlEscape(const std::string& text);
std::string base64Encode(const std::string& bytes);
std::optional<std::string> base64Decode(const std::string& text);

struct Answer {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  Parameters headers;

  static Answer json(int status, const Json& body);
  static Answer none(int status);
  static Answer html(int status, const std::string& page);
};

// A refusal in eBay's shape: {"errors": [ ... ]} with its status. Thrown by
// a handler and answered by the dispatcher.
struct Refusal {
  int status = 400;
  Json errors = Json::array();
  Parameters headers;
};

// One error entry, from the error the operation's document gives `errorId`.
Json documentedError(const std::string& operationId, int errorId,
                     const std::map<std::string, std::string>& fill = {}, const Parameters& parameters = {},
                     const std::string& longMessage = "");
[[noreturn]] void refuse(int status, const std::string& operationId, int errorId,
                         const std::map<std::string, std::string>& fill = {}, const Parameters& parameters = {},
                         const std::string& longMessage = "");
// One of the gateway's errors (1001 invalid token, 2004 unreadable request...).
Json commonErrorEntry(int errorId, const Parameters& parameters = {}, const std::string& longMessage = "");
[[noreturn]] void refuseCommon(int errorId, const Parameters& parameters = {}, const std::string& longMessage = "");

struct AccessToken {
  std::string account;
  std::set<std::string> scopes;
  Clock::time_point expiresAt;
  bool user = true;  // false: an application token (client credentials)
};

struct RefreshToken {
  std::string account;
  std::set<std::string> scopes;
  Clock::time_point expiresAt;
};

struct AuthorizationCode {
  std::string account;
  std::set<std::string> scopes;
  std::string redirectUri;
  Clock::time_point expiresAt;
};

struct InventoryItem {
  Json body;  // as the seller last sent it (InventoryItem)
  std::string locale;
};

struct AccountState {
  EbaySellerAccount keys;
  std::map<std::string, Json> locations;  // merchantLocationKey -> InventoryLocationFull as sent
  std::map<std::string, InventoryItem> items;
};

struct Offer {
  std::string account;
  std::string offerId;
  Json details;  // the offer as the seller last sent it (EbayOfferDetailsWithKeys)
  std::string status = "UNPUBLISHED";
  std::string listingId;      // the listing of its latest publish
  std::string listingStatus;  // of that listing
  int soldQuantity = 0;

  std::string sku() const { return details.value("sku", ""); }
  std::string marketplaceId() const { return details.value("marketplaceId", ""); }
  std::string format() const { return details.value("format", ""); }
};

struct Listing {
  std::string listingId;
  std::string account;
  std::string offerId;
  std::string status = "ACTIVE";  // ACTIVE or ENDED
};

struct Order {
  std::string account;
  std::string listingId;
  std::string sku;
  Json body;  // the Order as getOrders answers it
  Clock::time_point created;
  Clock::time_point lastModified;
};

struct Image {
  std::string account;
  std::string imageId;
  std::string contentType;
  std::string bytes;
  Clock::time_point expires;
};

// One request as a handler sees it.
struct Call {
  const httplib::Request& request;
  const Operation* operation = nullptr;
  std::map<std::string, std::string> path;
  std::string account;  // the username the access token belongs to
  Json body;            // the parsed JSON body, when the operation takes one
};

struct Impl {
  explicit Impl(EbaySimulatorOptions options);

  EbaySimulatorOptions options;
  httplib::Server server;
  std::thread listener;
  std::uint16_t port = 0;
  std::string baseUrl;

  mutable std::mutex mutex;
  std::condition_variable wake;  // ends delayed answers early at stop()
  bool stopping = false;

  std::map<std::string, AccountState> accounts;  // by username
  std::map<std::string, Offer> offers;           // by offerId
  std::map<std::string, Listing> listings;       // by listingId
  std::vector<Order> orders;
  std::map<std::string, Image> images;
  std::map<std::string, AccessToken> accessTokens;
  std::map<std::string, RefreshToken> refreshTokens;
  std::map<std::string, AuthorizationCode> codes;
  std::deque<EbayFault> faults;
  std::map<std::string, EbayOperationCount> counts;
  bool refusingRefreshes = false;
  std::chrono::seconds accessTokenLifetime{7200};
  std::uint64_t nextOffer = 0;
  std::uint64_t nextListing = 0;
  std::uint64_t nextOrder = 0;
  std::mt19937_64 random;

  // --- under the lock -------------------------------------------------
  void resetState();
  void addAccountLocked(const EbaySellerAccount& account);
  AccountState& accountOf(const Call& call);
  const AccountState* accountByClientId(const std::string& clientId) const;
  std::string randomText(std::size_t bytes);  // base64 of random bytes
  std::string newAuthorizationCode(const AccountState& account, const std::set<std::string>& scopes,
                                   const std::string& redirectUri);
  EbayCreatedOrder createOrderLocked(const EbayOrderRequest& request);
  EbayState stateLocked() const;

  // --- the answers, one per operation (OAuth, identity, account: ebay_oauth.cpp;
  // inventory: ebay_inventory.cpp; media, taxonomy, orders, pages: ebay_other_apis.cpp)
  Answer authorize(Call& call);
  Answer consentAccepted(Call& call);
  Answer token(Call& call);
  Answer getUser(Call& call);
  Answer getPolicies(Call& call);

  Answer getInventoryLocations(Call& call);
  Answer createInventoryLocation(Call& call);
  Answer getInventoryLocation(Call& call);
  Answer createOrReplaceInventoryItem(Call& call);
  Answer getInventoryItem(Call& call);
  Answer getInventoryItems(Call& call);
  Answer createOffer(Call& call);
  Answer updateOffer(Call& call);
  Answer getOffers(Call& call);
  Answer getOffer(Call& call);
  Answer publishOffer(Call& call);
  Answer withdrawOffer(Call& call);
  Answer bulkUpdatePriceQuantity(Call& call);
  Answer listingPage(Call& call);

  Answer createImageFromFile(Call& call);
  Answer getImage(Call& call);
  Answer imageFile(Call& call);
  Answer getDefaultCategoryTreeId(Call& call);
  Answer getCategorySuggestions(Call& call);
  Answer getItemAspectsForCategory(Call& call);
  Answer getOrders(Call& call);
  Answer getOrder(Call& call);

  // Shared by the inventory answers.
  Json offerJson(const Offer& offer) const;
  Offer& offerOf(const Call& call, const std::string& operationId);
  void endListing(Offer& offer);
};

bool isMoney(const std::string& value);          // "19.99": digits, at most two decimals
long long cents(const std::string& value);       // of a value isMoney() accepts
std::string moneyText(long long cents);          // 1999 -> "19.99"
std::string currencyOfMarketplace(const std::string& marketplaceId);

}  // namespace pw::testing::ebay
