#pragma once
// A local stand-in for the eBay APIs the connector calls (OAuth consent and
// token, Commerce Identity, Sell Account, Sell Inventory, Commerce Media,
// Commerce Taxonomy, Sell Fulfillment and a listing page), served on one
// loopback port so that `--marketplace-endpoint EBAY=<baseUrl()>` replaces
// every eBay host. It checks each request against eBay's published OpenAPI
// documents (excerpts in documents/) and refuses what eBay refuses, with
// eBay's error body, so that a test passing against it says something about
// the real service. It is a test fixture, never part of the product.
//
// Thread-safe: the control methods may be called from any thread while the
// server answers requests on its own threads.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pw::testing {

namespace ebay {
struct Impl;
}

// One business policy of a seller (fulfillment, payment or return), on
// EBAY_US.
struct EbayPolicy {
  std::string id;
  std::string name;
};

struct EbayInventoryLocation {
  std::string merchantLocationKey;
  std::string postalCode;
  std::string country = "US";  // CountryCodeEnum
  std::string name;
};

// A seller account together with the developer keys that reach it: the
// simulator does not tell an eBay application from the seller who consented
// to it, since the connector is used with the seller's own keys.
struct EbaySellerAccount {
  std::string clientId;
  std::string clientSecret;
  std::string ruName;
  std::string username;
  std::string userId;  // filled from the username when empty
  std::vector<EbayPolicy> fulfillmentPolicies;
  std::vector<EbayPolicy> paymentPolicies;
  std::vector<EbayPolicy> returnPolicies;
  std::optional<EbayInventoryLocation> location;

  // A complete account (one policy of each kind, no location yet), its names
  // made distinct by `suffix`: "pw-sim-app<suffix>", "pw-sim-secret<suffix>",
  // "pw-sim-runame<suffix>", "pw_sim_seller<suffix>".
  static EbaySellerAccount sample(const std::string& suffix = "");
};

struct EbaySimulatorOptions {
  std::uint16_t port = 0;  // 0: a free port chosen by the system
  std::chrono::seconds accessTokenLifetime{7200};
  std::chrono::seconds refreshTokenLifetime{47304000};  // 18 months, as eBay
  std::chrono::seconds authorizationCodeLifetime{299};
  // The largest image createImageFromFile takes; a larger one is refused
  // with errorId 190201.
  std::size_t maxImageBytes = 12 * 1024 * 1024;
  // The account that exists from the start (and again after reset()).
  EbaySellerAccount defaultAccount = EbaySellerAccount::sample();
};

// What the control API does to the next requests that match.
enum class EbayFaultKind {
  ServerError,      // 500 with the API's system error; not applied
  TooManyRequests,  // 429 errorId 2001, Retry-After when retryAfter > 0; not applied
  DropAnswer,       // applied, then the connection closes without an answer
  LateAnswer,       // applied, then answered after `delay` (beyond the caller's timeout)
  Delay,            // applied and answered normally, after `delay`
};

struct EbayFault {
  EbayFaultKind kind = EbayFaultKind::ServerError;
  std::string method;      // "GET", "POST", ...; empty: any method
  std::string pathPrefix;  // e.g. "/sell/inventory/v1/offer"; empty: any path
  int count = 1;           // how many matching requests it hits
  std::chrono::seconds retryAfter{0};
  std::chrono::milliseconds delay{0};
};

// createOrder: names the listing by its SKU (the seller's offer on
// EBAY_US) or by its listingId.
struct EbayOrderRequest {
  std::string sku;
  std::string listingId;
  std::string buyer = "pw_sim_buyer";
  std::optional<std::string> price;  // the listing's price when absent
  std::string accountUsername;       // empty: the account holding the listing
};

struct EbayCreatedOrder {
  std::string orderId;
  std::string lineItemId;
  std::string listingId;
};

// --- the state read (also GET /control/state) ---------------------------

struct EbayOfferState {
  std::string account;  // the seller's username
  std::string offerId;
  std::string sku;
  std::string marketplaceId;
  std::string format;
  std::string status;                 // UNPUBLISHED or PUBLISHED
  std::optional<std::string> price;   // pricingSummary.price.value (auctions: auctionStartPrice)
  std::optional<std::string> currency;
  std::optional<int> availableQuantity;
  std::string categoryId;
  bool bestOfferEnabled = false;
  std::string listingId;              // empty until first published
  std::string listingStatus;          // ACTIVE, ENDED or OUT_OF_STOCK; empty until published
  int soldQuantity = 0;
};

struct EbayInventoryItemState {
  std::string account;
  std::string sku;
  std::string condition;
  std::string title;
  std::optional<int> quantity;
  std::vector<std::string> imageUrls;
  std::map<std::string, std::vector<std::string>> aspects;
};

struct EbayOrderState {
  std::string account;
  std::string orderId;
  std::string lineItemId;
  std::string listingId;
  std::string sku;
  std::string buyer;
  std::string price;
  std::string currency;
  std::string creationDate;
  std::string lastModifiedDate;
};

struct EbayImageState {
  std::string account;
  std::string imageId;
  std::string imageUrl;
  std::string contentType;
  std::size_t bytes = 0;
};

// Requests per operation (eBay's operationId, e.g. "createOffer",
// "publishOffer", "getOrders"; "authorize" and "token" for OAuth):
// `requests` counts every request routed to it, `applied` those whose effect
// took place (answered 2xx, or applied and then lost).
struct EbayOperationCount {
  int requests = 0;
  int applied = 0;
};

struct EbayState {
  std::vector<EbayOfferState> offers;
  std::vector<EbayInventoryItemState> inventoryItems;
  std::vector<EbayOrderState> orders;
  std::vector<EbayImageState> images;
  std::map<std::string, EbayOperationCount> operations;

  nlohmann::json toJson() const;
  int requests(const std::string& operationId) const;
  int applied(const std::string& operationId) const;
};

// A control call that cannot be done (unknown listing, duplicate account...).
class EbaySimulatorError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EbaySimulator {
 public:
  // Starts listening on 127.0.0.1 before returning; throws
  // EbaySimulatorError when the port cannot be bound.
  explicit EbaySimulator(EbaySimulatorOptions options = {});
  ~EbaySimulator();  // stop()
  EbaySimulator(const EbaySimulator&) = delete;
  EbaySimulator& operator=(const EbaySimulator&) = delete;

  std::string baseUrl() const;  // "http://127.0.0.1:PORT"
  std::uint16_t port() const;
  // Stops answering, wakes delayed answers and joins the server's threads.
  // Idempotent.
  void stop();

  // --- control (the same as POST /control/...) ---------------------------
  // Back to the state after construction: the default account only, no
  // items, offers, orders, images, tokens or faults, counts at zero, the
  // configured token lifetime, refreshes allowed.
  void reset();
  void addAccount(const EbaySellerAccount& account);  // throws on a duplicate clientId or username
  EbayCreatedOrder createOrder(const EbayOrderRequest& order);
  void addFault(const EbayFault& fault);
  void clearFaults();
  // Every access token issued so far answers 401 from now on.
  void expireAccessTokens();
  // While on, every refresh_token grant answers 400 invalid_grant.
  void refuseRefreshes(bool refuse = true);
  void setAccessTokenLifetime(std::chrono::seconds lifetime);

  // What a browser would get by consenting on the consent page: a fresh
  // authorization code for the account's keys (throws for an unknown
  // clientId). `scopes` space-separated; empty: every scope the connector uses.
  std::string grantConsent(const std::string& clientId, const std::string& scopes = "");

  EbayState state() const;

  // The scopes Parcelwise asks for, space-separated.
  static const std::string& connectorScopes();

 private:
  std::unique_ptr<ebay::Impl> impl_;
};

}  // namespace pw::testing
