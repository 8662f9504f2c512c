// What the sync core asks of a marketplace, and what it is told back. One
// connector per marketplace with a public seller API implements Connector;
// the core (outbox, pollers, sale detection) knows nothing of any
// marketplace's wire. A connector holds no state between calls: what it
// must keep (tokens, the account's policies) lives in the Connection it is
// handed, which the core stores encrypted where it holds secrets.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "records/codes.h"
#include "records/time_text.h"

namespace pw::sync {

// A connection as the core keeps it, decrypted, in memory only.
struct Connection {
  Marketplace marketplace = Marketplace::Ebay;
  // "production" or "sandbox" (eBay); empty for a marketplace without one.
  std::string environment;
  std::string client_id;
  std::string ru_name;  // eBay: the redirect URL name of the seller's application keys
  std::string shop;     // Shopify: NAME.myshopify.com
  std::string account_name;

  // Secrets: never logged, never answered, stored only encrypted.
  std::string client_secret;
  std::string refresh_token;
  std::string access_token;
  Millis access_token_expires_at = 0;
  Millis refresh_token_expires_at = 0;

  // What the connector found or made once on the account and keeps for the
  // next call (eBay: business policy ids, the inventory location key), as
  // JSON text. Not secret.
  std::string account_setup;

  // Set by a connector when it changed a token or account_setup, so that
  // the core stores the connection again.
  bool changed = false;
};

// A photo to put on the marketplace: the bytes of a stored photo (its
// display size), or a web address a marketplace can fetch itself.
struct RemotePhoto {
  std::string web_address;
  std::string bytes;
  std::string content_type;  // of bytes
};

// An item specific ("Brand": "Apple").
struct ItemSpecific {
  std::string name;
  std::string value;
};

// A listing as the core hands it to a connector.
struct RemoteListing {
  std::int64_t id = 0;      // Parcelwise's record id
  std::string listing_id;   // "LS-20261229-0001"
  std::string sku;          // stable per listing: "PW-<id>"; a retry reuses it
  std::string title;
  std::string description;  // may be empty
  double price = 0;
  std::string currency = "USD";
  ItemCondition condition = ItemCondition::New;
  ListingFormat format = ListingFormat::FixedPrice;
  std::vector<RemotePhoto> photos;
  std::optional<std::string> category_id;
  std::vector<ItemSpecific> item_specifics;
  // What an earlier publish answered (eBay: the offer id), when there was one.
  std::optional<std::string> external_id;
  // A key unique to this one remote operation; the same on every attempt.
  std::string idempotency_key;
};

// Where a published listing lives on the marketplace.
struct Published {
  std::string external_id;   // eBay: the offer id
  std::string marketplace_listing_id;  // eBay: the listing id buyers see
  std::string url;           // the listing's page
};

// A sale as a marketplace reports it: one order line.
struct RemoteOrder {
  std::string order_id;
  std::string sku;                   // as the listing was published
  std::string marketplace_listing_id;
  double price = 0;                  // the line's price
  // What the marketplace took, where its order says (eBay: the order's
  // marketplace fee, given for an order of one line).
  std::optional<double> fees;
  std::string buyer;
  Millis sold_at = 0;
  Millis last_modified_at = 0;
  bool cancelled = false;
};

// A listing that the account already has on the marketplace.
struct AccountListing {
  std::string external_id;
  std::string marketplace_listing_id;
  std::string sku;
  std::string title;
  double price = 0;
  std::string url;
  std::vector<std::string> photo_addresses;
};

struct AccountListingsPage {
  std::vector<AccountListing> listings;
  std::optional<std::string> next_cursor;
};

struct CategorySuggestion {
  std::string id;
  std::string name;
  std::string path;  // "Cell Phones & Accessories > Cell Phones & Smartphones"
};

// An item specific the category asks for, with the values the marketplace
// offers (empty: free text).
struct RequiredSpecific {
  std::string name;
  std::vector<std::string> values;
};

// Why a remote call did not do what was asked. `message` is what a user
// is shown: the marketplace's own words where it gave any, never a secret.
class RemoteError : public std::runtime_error {
 public:
  enum class Kind {
    // Try again later: a 5xx, a 429, a lost or slow answer.
    Transient,
    // The credentials no longer work and a refresh was refused: the
    // connection needs the user (a new consent).
    Unauthorized,
    // The marketplace refused the request itself (a 4xx with its errors):
    // the same request will be refused again.
    Refused,
  };

  RemoteError(Kind kind, std::string message, std::optional<Millis> retry_after = std::nullopt)
      : std::runtime_error(message), kind_(kind), retry_after_(retry_after) {}

  Kind kind() const { return kind_; }
  // How long the marketplace asked us to wait (Retry-After), in milliseconds.
  std::optional<Millis> retry_after() const { return retry_after_; }

 private:
  Kind kind_;
  std::optional<Millis> retry_after_;
};

class Connector {
 public:
  struct Capabilities {
    bool publish = false;
    bool revise_price = false;
    bool end = false;
    bool poll_sales = false;
    bool list_listings = false;
    bool categories = false;  // suggests categories and asks for their item specifics
  };

  virtual ~Connector() = default;

  virtual Marketplace marketplace() const = 0;
  virtual Capabilities capabilities() const = 0;
  // How often sales are polled when no --poll-seconds is given.
  virtual int default_poll_seconds() const = 0;

  // The consent page the seller opens in a browser; `state` comes back in
  // the address the browser lands on.
  virtual std::string consent_url(const Connection& connection, const std::string& state) const = 0;
  // Exchanges the code from the consent for tokens and fills in the
  // account's name. Throws RemoteError (Refused with the marketplace's
  // message when the code is refused).
  virtual void complete_consent(Connection& connection, const std::string& code, Millis now) = 0;

  // Puts the listing on the marketplace, or, when it is there already under
  // its sku (a retry after a lost answer), answers where it is: a retry
  // never makes a second offer. Also used to relist an ended listing.
  virtual Published publish(Connection& connection, const RemoteListing& listing, Millis now) = 0;
  virtual void revise_price(Connection& connection, const RemoteListing& listing, Millis now) = 0;
  // Ends the listing; ending one that is ended already succeeds.
  virtual void end(Connection& connection, const RemoteListing& listing, Millis now) = 0;

  // Orders created or changed at `since` or later, oldest first.
  virtual std::vector<RemoteOrder> sales_since(Connection& connection, Millis since, Millis now) = 0;
  virtual AccountListingsPage account_listings(Connection& connection, const std::optional<std::string>& cursor,
                                               Millis now) = 0;

  virtual std::vector<CategorySuggestion> suggest_categories(Connection& connection, const std::string& title,
                                                             Millis now) = 0;
  virtual std::vector<RequiredSpecific> required_specifics(Connection& connection, const std::string& category_id,
                                                           Millis now) = 0;
};

}  // namespace pw::sync
