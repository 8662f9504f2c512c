// How Parcelwise's words become eBay's and back: conditions, formats, the
// states of offers and listings, money, and eBay's error bodies as the
// message a seller reads and the kind of failure the sync core acts on.
// Plain tables without any I/O, so that every case is tested alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/codes.h"
#include "sync/connector.h"

namespace pw::marketplaces::ebay {

// eBay's ConditionEnum value for a Parcelwise condition.
std::string_view condition_code(ItemCondition condition);

// What an offer of a Parcelwise format looks like on eBay.
struct OfferFormat {
  std::string_view format;    // FormatTypeEnum: FIXED_PRICE or AUCTION
  std::string_view duration;  // listingDuration: GTC, or DAYS_7 for an auction
  bool best_offer = false;    // listingPolicies.bestOfferTerms.bestOfferEnabled
  bool auction() const { return format == "AUCTION"; }
};
OfferFormat offer_format(ListingFormat format);

// An offer's `status` (OfferStatusEnum).
enum class OfferStatus { Published, Unpublished };
std::optional<OfferStatus> parse_offer_status(std::string_view text);

// An offer's `listing.listingStatus` (ListingStatusEnum).
enum class ListingStatus { Active, OutOfStock, Inactive, Ended, EbayEnded, NotListed };
std::optional<ListingStatus> parse_listing_status(std::string_view text);

// Whether the offer is on eBay now: published, and its listing neither
// ended (by the seller, a sale, or eBay) nor yet to be listed. An unknown
// listing status of a published offer counts as live: publishing it again
// would be refused, ending it is what the seller asked for.
bool offer_is_live(std::optional<OfferStatus> status, std::optional<ListingStatus> listing);

// Amounts as eBay's Amount.value: "19.99".
std::string money_value(double amount);
// "19.99" back to a number; nothing for any other text.
std::optional<double> parse_money_value(std::string_view text);

// One entry of eBay's error body: {"errors": [{"errorId", "domain",
// "category", "message", "longMessage"?, "parameters"?: [{"name", "value"}]}]}.
struct ErrorDetail {
  long error_id = 0;
  std::string domain;
  std::string category;
  std::string message;
  std::string long_message;
  std::vector<std::pair<std::string, std::string>> parameters;
};
// The errors of an answer's body; none when it is not eBay's error shape.
std::vector<ErrorDetail> parse_errors(std::string_view body);
// Also the `errors` member of one response inside a bulk answer.
std::vector<ErrorDetail> parse_error_list(const nlohmann::json& errors);

// What the seller reads: each error's message (its longMessage when that
// says more), with the parameter it names when the text does not already;
// empty when there were no errors with text.
std::string error_message(const std::vector<ErrorDetail>& errors);

// The failure kind for an answer's status: 401 Unauthorized; 408, 425, 429
// and 5xx Transient; any other 4xx (and an unexpected redirect) Refused.
sync::RemoteError::Kind kind_for_status(long status);

// eBay's limit on revisions of one listing a day: retrying within the day
// changes nothing, whatever status carried it.
bool is_revision_limit(const std::vector<ErrorDetail>& errors);

// The existing offer that a refused createOffer names ("Offer entity already
// exists", with the offerId parameter), so that a retry uses it.
std::optional<std::string> existing_offer_id(const std::vector<ErrorDetail>& errors);

// Whether eBay refused because of a business policy (one the seller has
// since removed or changed), so that the kept policy ids are read again.
bool names_business_policy(const std::vector<ErrorDetail>& errors);
// Likewise for the inventory location the offers name.
bool names_inventory_location(const std::vector<ErrorDetail>& errors);

// The failure an unsuccessful answer of eBay's REST APIs means.
sync::RemoteError remote_error(long status, std::string_view body, std::optional<Millis> retry_after);

// The message of an OAuth refusal ({"error", "error_description"}).
std::string oauth_error_message(std::string_view body);

}  // namespace pw::marketplaces::ebay
