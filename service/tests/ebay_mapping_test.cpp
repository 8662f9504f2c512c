// The eBay connector's tables on their own (conditions, formats, states,
// money, eBay's error bodies), and the HTTP client's own rules: which
// endpoints it takes, how it reads Retry-After. No request is sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "marketplaces/ebay/ebay_mapping.h"
#include "marketplaces/http_client.h"
#include "records/time_text.h"

namespace pw::marketplaces {
namespace {

using ebay::ListingStatus;
using ebay::OfferStatus;
using Kind = sync::RemoteError::Kind;

// 2026-12-29T10:00:00.000Z
const Millis kNow = millis_from_civil(2026, 12, 29) + 10 * 3'600'000;

// --- conditions and formats

TEST(EbayMapping, EveryConditionBecomesItsEbayCondition) {
  const std::vector<std::pair<ItemCondition, std::string>> cases = {
      {ItemCondition::New, "NEW"},
      {ItemCondition::OpenBox, "NEW_OTHER"},
      {ItemCondition::LikeNew, "USED_EXCELLENT"},
      {ItemCondition::VeryGood, "USED_VERY_GOOD"},
      {ItemCondition::Good, "USED_GOOD"},
      {ItemCondition::Acceptable, "USED_ACCEPTABLE"},
      {ItemCondition::ForParts, "FOR_PARTS_OR_NOT_WORKING"},
  };
  ASSERT_EQ(cases.size(), code_count<ItemCondition>()) << "a condition without a case";
  // eBay's ConditionEnum (Inventory API): nothing else is accepted.
  const std::set<std::string> ebay_conditions = {
      "NEW",          "LIKE_NEW",       "NEW_OTHER",       "NEW_WITH_DEFECTS",         "CERTIFIED_REFURBISHED",
      "EXCELLENT_REFURBISHED", "VERY_GOOD_REFURBISHED", "GOOD_REFURBISHED", "SELLER_REFURBISHED", "USED_EXCELLENT",
      "USED_VERY_GOOD", "USED_GOOD",    "USED_ACCEPTABLE", "FOR_PARTS_OR_NOT_WORKING", "PRE_OWNED_EXCELLENT",
      "PRE_OWNED_FAIR"};
  std::set<std::string> seen;
  for (const auto& [condition, expected] : cases) {
    const std::string code(ebay::condition_code(condition));
    EXPECT_EQ(code, expected) << pw::code(condition);
    EXPECT_TRUE(ebay_conditions.count(code)) << code << " is not one of eBay's conditions";
    seen.insert(code);
  }
  EXPECT_EQ(seen.size(), cases.size()) << "two conditions share one eBay condition";
}

TEST(EbayMapping, FormatsBecomeOfferFormatsWithTheirDurations) {
  struct Case {
    ListingFormat format;
    std::string ebay;
    std::string duration;
    bool best_offer;
  };
  const std::vector<Case> cases = {
      {ListingFormat::FixedPrice, "FIXED_PRICE", "GTC", false},
      {ListingFormat::Auction, "AUCTION", "DAYS_7", false},
      {ListingFormat::BestOffer, "FIXED_PRICE", "GTC", true},
  };
  ASSERT_EQ(cases.size(), code_count<ListingFormat>());
  for (const Case& c : cases) {
    const ebay::OfferFormat format = ebay::offer_format(c.format);
    EXPECT_EQ(format.format, c.ebay) << pw::code(c.format);
    EXPECT_EQ(format.duration, c.duration) << pw::code(c.format);
    EXPECT_EQ(format.best_offer, c.best_offer) << pw::code(c.format);
    EXPECT_EQ(format.auction(), c.format == ListingFormat::Auction) << pw::code(c.format);
  }
}

// --- offer and listing states

TEST(EbayMapping, OfferAndListingStatusesAreReadExactly) {
  EXPECT_EQ(ebay::parse_offer_status("PUBLISHED"), OfferStatus::Published);
  EXPECT_EQ(ebay::parse_offer_status("UNPUBLISHED"), OfferStatus::Unpublished);
  for (const char* text : {"published", "", "PUBLISHED ", "ACTIVE"}) {
    EXPECT_FALSE(ebay::parse_offer_status(text)) << "\"" << text << "\"";
  }
  const std::vector<std::pair<std::string, ListingStatus>> listing = {
      {"ACTIVE", ListingStatus::Active},     {"OUT_OF_STOCK", ListingStatus::OutOfStock},
      {"INACTIVE", ListingStatus::Inactive}, {"ENDED", ListingStatus::Ended},
      {"EBAY_ENDED", ListingStatus::EbayEnded}, {"NOT_LISTED", ListingStatus::NotListed},
  };
  for (const auto& [text, status] : listing) EXPECT_EQ(ebay::parse_listing_status(text), status) << text;
  for (const char* text : {"active", "", "SOLD", "PUBLISHED"}) {
    EXPECT_FALSE(ebay::parse_listing_status(text)) << "\"" << text << "\"";
  }
}

TEST(EbayMapping, AnOfferIsLiveOnlyWhenPublishedAndNotEnded) {
  struct Case {
    std::optional<OfferStatus> offer;
    std::optional<ListingStatus> listing;
    bool live;
  };
  const std::vector<Case> cases = {
      {OfferStatus::Published, ListingStatus::Active, true},
      {OfferStatus::Published, ListingStatus::OutOfStock, true},
      {OfferStatus::Published, ListingStatus::Inactive, true},
      {OfferStatus::Published, std::nullopt, true},
      {OfferStatus::Published, ListingStatus::Ended, false},
      {OfferStatus::Published, ListingStatus::EbayEnded, false},
      {OfferStatus::Published, ListingStatus::NotListed, false},
      // A withdrawn offer keeps its last listing's status.
      {OfferStatus::Unpublished, ListingStatus::Active, false},
      {OfferStatus::Unpublished, std::nullopt, false},
      {std::nullopt, ListingStatus::Active, false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(ebay::offer_is_live(cases[i].offer, cases[i].listing), cases[i].live) << "case " << i;
  }
}

// --- money

TEST(EbayMapping, AmountsAreTextWithTwoDecimals) {
  const std::vector<std::pair<double, std::string>> cases = {
      {19.99, "19.99"}, {5, "5.00"},         {0.1 + 0.2, "0.30"}, {18.5, "18.50"},
      {0.01, "0.01"},   {1234567.5, "1234567.50"}, {0, "0.00"},   {19.999999999, "20.00"},
  };
  for (const auto& [amount, text] : cases) EXPECT_EQ(ebay::money_value(amount), text) << amount;
}

TEST(EbayMapping, AmountTextsAreReadOnlyWhenTheyAreNumbers) {
  const std::vector<std::pair<std::string, double>> valid = {
      {"19.99", 19.99}, {"5", 5}, {"0.5", 0.5}, {"-1.00", -1}, {"1234567.50", 1234567.5}};
  for (const auto& [text, amount] : valid) EXPECT_EQ(ebay::parse_money_value(text), amount) << text;
  for (const char* text : {"", "abc", "1e5", "19.99.1", ".5", "5.", "19,99", " 19.99", "0x10", "--1", "nan", "inf"}) {
    EXPECT_FALSE(ebay::parse_money_value(text)) << "\"" << text << "\"";
  }
}

// --- eBay's error bodies

struct ErrorCase {
  std::string label;
  long status;
  std::string body;
  Kind kind;
  std::string message;
  std::optional<Millis> retry_after = std::nullopt;  // as the answer carried it
  std::optional<Millis> kept_retry_after = std::nullopt;
};

void expect_error(const ErrorCase& c) {
  const sync::RemoteError error = ebay::remote_error(c.status, c.body, c.retry_after);
  EXPECT_EQ(error.kind(), c.kind) << c.label;
  EXPECT_EQ(std::string(error.what()), c.message) << c.label;
  EXPECT_EQ(error.retry_after(), c.kept_retry_after) << c.label;
}

TEST(EbayErrors, EbaysOwnWordsReachTheSeller) {
  const std::vector<ErrorCase> cases = {
      {"the message",
       400,
       R"({"errors":[{"errorId":25005,"domain":"API_INVENTORY","category":"REQUEST","message":"The category is not valid."}]})",
       Kind::Refused,
       "The category is not valid."},
      {"a longMessage that says more",
       400,
       R"({"errors":[{"errorId":25005,"message":"Invalid category.","longMessage":"Invalid category. The category 999 is not a leaf category."}]})",
       Kind::Refused,
       "Invalid category. The category 999 is not a leaf category."},
      {"a longMessage that says no more",
       400,
       R"({"errors":[{"errorId":25005,"message":"Invalid category ID.","longMessage":"Invalid."}]})",
       Kind::Refused,
       "Invalid category ID."},
      {"the parameter it names",
       400,
       R"({"errors":[{"errorId":25709,"message":"Invalid value for a field.","parameters":[{"name":"categoryId","value":"999"}]}]})",
       Kind::Refused,
       "Invalid value for a field. (categoryId: 999)"},
      {"numbered parameters and values in the text add nothing",
       400,
       R"({"errors":[{"errorId":25702,"message":"PW-7 could not be found.","parameters":[{"name":"0","value":"x"},{"name":"sku","value":"PW-7"}]}]})",
       Kind::Refused,
       "PW-7 could not be found."},
      {"several errors, each once",
       400,
       R"({"errors":[{"message":"The title is too long."},{"message":"The price is missing"},{"message":"The title is too long."}]})",
       Kind::Refused,
       "The title is too long. The price is missing"},
      {"a missing resource",
       404,
       R"({"errors":[{"errorId":25713,"message":"This Offer is not available."}]})",
       Kind::Refused,
       "This Offer is not available."},
      {"a system error is worth another try",
       500,
       R"({"errors":[{"errorId":25001,"category":"APPLICATION","message":"A system error has occurred."}]})",
       Kind::Transient,
       "A system error has occurred."},
      {"too many requests keeps its delay",
       429,
       R"({"errors":[{"errorId":2001,"domain":"ACCESS","category":"REQUEST","message":"Too many requests. The request limit has been reached for the resource."}]})",
       Kind::Transient,
       "Too many requests. The request limit has been reached for the resource.",
       30'000,
       30'000},
      {"an expired token",
       401,
       R"({"errors":[{"errorId":1001,"domain":"OAuth","category":"REQUEST","message":"Invalid access token"}]})",
       Kind::Unauthorized,
       "Invalid access token"},
      {"a refusal drops a Retry-After",
       400,
       R"({"errors":[{"message":"Selling limit exceeded."}]})",
       Kind::Refused,
       "Selling limit exceeded.",
       5'000,
       std::nullopt},
  };
  for (const ErrorCase& c : cases) expect_error(c);
}

TEST(EbayErrors, TheDailyRevisionLimitIsARefusalWhateverItsStatus) {
  const std::string body =
      R"({"errors":[{"errorId":25019,"category":"REQUEST","message":"Cannot revise the listing.","longMessage":"This listing has been revised the maximum of 250 times today. It cannot be revised until tomorrow."}]})";
  for (const long status : {400L, 429L}) {
    expect_error({"revision limit, HTTP " + std::to_string(status), status, body, Kind::Refused,
                  "This listing has been revised the maximum of 250 times today. It cannot be revised until tomorrow.",
                  60'000, std::nullopt});
  }
  // Other refusals that speak of revising are not the limit.
  EXPECT_FALSE(ebay::is_revision_limit(ebay::parse_errors(
      R"({"errors":[{"errorId":25038,"message":"123 cannot be revised if the item has a bid or a best offer"}]})")));
  EXPECT_FALSE(ebay::is_revision_limit(
      ebay::parse_errors(R"({"errors":[{"errorId":2001,"message":"Too many requests."}]})")));
}

TEST(EbayErrors, AnswersWithoutEbaysErrorsGetAPlainMessageOfTheirStatus) {
  const std::vector<ErrorCase> cases = {
      {"an empty 503", 503, "", Kind::Transient,
       "eBay is not answering properly right now (HTTP 503); Parcelwise will try again"},
      {"a proxy's page", 502, "<html><body>Bad Gateway</body></html>", Kind::Transient,
       "eBay is not answering properly right now (HTTP 502); Parcelwise will try again"},
      {"an empty 429", 429, "", Kind::Transient,
       "eBay is receiving too many requests; Parcelwise will try again later", 2'000, 2'000},
      {"a timeout", 408, "{}", Kind::Transient, "eBay did not answer in time (HTTP 408); Parcelwise will try again"},
      {"an empty 400", 400, "", Kind::Refused, "eBay refused the request (HTTP 400)"},
      {"an empty 404", 404, "", Kind::Refused, "eBay could not find what was asked for (HTTP 404)"},
      {"an empty 403", 403, "", Kind::Refused, "eBay refused access to this (HTTP 403)"},
      {"an empty 401", 401, "", Kind::Unauthorized,
       "eBay no longer accepts this connection's authorization; connect eBay again"},
      {"a redirect", 302, "", Kind::Refused, "eBay answered with an unexpected redirect (HTTP 302)"},
      {"errors that are not a list", 400, R"({"errors":{"message":"x"}})", Kind::Refused,
       "eBay refused the request (HTTP 400)"},
      {"errors without text", 400, R"({"errors":[{"errorId":1},{"message":""}]})", Kind::Refused,
       "eBay refused the request (HTTP 400)"},
      {"a list at the top", 400, R"([{"message":"x"}])", Kind::Refused, "eBay refused the request (HTTP 400)"},
      {"members of the wrong type", 400, R"({"errors":[{"errorId":"25005","message":["x"],"longMessage":7}]})",
       Kind::Refused, "7"},
  };
  for (const ErrorCase& c : cases) expect_error(c);
}

TEST(EbayErrors, AHugeMessageIsCutAtACharacter) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "é";  // two bytes each
  const std::string message = ebay::error_message(ebay::parse_errors(R"({"errors":[{"message":")" + text + "\"}]}"));
  ASSERT_LT(message.size(), 700u);
  ASSERT_GT(message.size(), 500u);
  EXPECT_EQ(message.substr(message.size() - 3), "...");
  const std::string kept = message.substr(0, message.size() - 3);
  EXPECT_EQ(kept.size() % 2, 0u) << "half a character left at the cut";
  EXPECT_EQ(text.compare(0, kept.size(), kept), 0);
}

TEST(EbayErrors, WhatARefusalNamesForTheNextAttempt) {
  // createOffer refused because the sku has its offer already.
  EXPECT_EQ(ebay::existing_offer_id(ebay::parse_errors(
                R"({"errors":[{"errorId":25002,"message":"A user error has occurred. Offer entity already exists.","parameters":[{"name":"offerId","value":"5005317010"}]}]})")),
            "5005317010");
  EXPECT_FALSE(ebay::existing_offer_id(ebay::parse_errors(
      R"({"errors":[{"errorId":25002,"message":"A user error has occurred.","parameters":[{"name":"offerId","value":"5005317010"}]}]})")));
  EXPECT_FALSE(ebay::existing_offer_id(
      ebay::parse_errors(R"({"errors":[{"errorId":25002,"message":"Offer entity already exists."}]})")));

  const std::vector<std::pair<std::string, bool>> policy = {
      {R"({"errors":[{"errorId":25007,"message":"Invalid Shipping policy information."}]})", true},
      {R"({"errors":[{"errorId":25008,"message":"Invalid data."}]})", true},
      {R"({"errors":[{"errorId":25709,"message":"Invalid value.","parameters":[{"name":"returnPolicyId","value":"1"}]}]})",
       true},
      {R"({"errors":[{"errorId":25005,"message":"Invalid category."}]})", false},
  };
  for (const auto& [body, names] : policy) EXPECT_EQ(ebay::names_business_policy(ebay::parse_errors(body)), names) << body;

  const std::vector<std::pair<std::string, bool>> location = {
      {R"({"errors":[{"errorId":25012,"message":"Invalid location."}]})", true},
      {R"({"errors":[{"errorId":25709,"message":"Invalid value for merchantLocationKey."}]})", true},
      {R"({"errors":[{"errorId":25005,"message":"Invalid category."}]})", false},
  };
  for (const auto& [body, names] : location) {
    EXPECT_EQ(ebay::names_inventory_location(ebay::parse_errors(body)), names) << body;
  }
}

TEST(EbayErrors, OAuthRefusalsSayWhatWasRefused) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"error":"invalid_grant","error_description":"the provided authorization grant code is invalid or was issued to another client"})",
       "the provided authorization grant code is invalid or was issued to another client"},
      {R"({"error":"invalid_grant"})", "eBay did not accept the authorization: it has expired or was withdrawn"},
      {R"({"error":"invalid_client"})", "eBay did not accept the application keys (client ID and client secret)"},
      {R"({"error":"temporarily_unavailable"})", "eBay refused the authorization (temporarily_unavailable)"},
      {R"({"errors":[{"message":"Invalid request"}]})", "Invalid request"},
      {"not json", "eBay refused the authorization"},
      {"", "eBay refused the authorization"},
  };
  for (const auto& [body, message] : cases) EXPECT_EQ(ebay::oauth_error_message(body), message) << body;
}

// --- Retry-After

TEST(EbayRetryAfter, DelaySecondsAndHttpDatesBecomeADelay) {
  // Sun, 06 Nov 1994 08:49:37 GMT, and the same moment in the older forms.
  const Millis then = millis_from_civil(1994, 11, 6) + (8 * 3600 + 49 * 60 + 37) * 1000;
  const std::vector<std::pair<std::string, Millis>> cases = {
      {"120", 120'000},
      {"0", 0},
      {" 7 ", 7'000},
      {"Sun, 06 Nov 1994 08:49:37 GMT", 90'000},
      {"Sunday, 06-Nov-94 08:49:37 GMT", 90'000},
      {"Sun Nov  6 08:49:37 1994", 90'000},
  };
  for (const auto& [value, delay] : cases) {
    EXPECT_EQ(parse_retry_after(value, then - 90'000), delay) << value;
  }
  // A date already past asks for no wait at all.
  EXPECT_EQ(parse_retry_after("Sun, 06 Nov 1994 08:49:37 GMT", then + 5'000), 0);
  EXPECT_EQ(parse_retry_after("Tue, 29 Dec 2026 10:01:00 GMT", kNow), 60'000);
}

TEST(EbayRetryAfter, AnythingElseIsNoDelay) {
  for (const char* value : {"", "soon", "-1", "1.5", "12s", "99999999999", "Sun, 06 Nov 1994 08:49:37 PST",
                            "Sun, 31 Nov 1994 08:49:37 GMT", "Sun, 06 Foo 1994 08:49:37 GMT",
                            "Sun, 06 Nov 1994 25:00:00 GMT", "Sun, 06 Nov 1994 08:49:37 GMT trailing",
                            "Funday, 06-Nov-94 08:49:37 GMT", "Sun, 29 Feb 2025 08:49:37 GMT"}) {
    EXPECT_FALSE(parse_retry_after(value, kNow)) << "\"" << value << "\"";
  }
  EXPECT_EQ(parse_retry_after("Thu, 29 Feb 2024 00:00:00 GMT", millis_from_civil(2024, 2, 29)), 0);
}

// --- the endpoint override

TEST(EbayEndpoint, LoopbackMayBePlainHttpAndEveryOtherHostHttps) {
  for (const char* url :
       {"http://127.0.0.1:8080", "http://127.0.0.1:8080/", "http://127.9.8.7", "http://localhost:9",
        "http://LOCALHOST:9", "HTTP://127.0.0.1:1", "http://[::1]:8080", "http://[0:0:0:0:0:0:0:1]",
        "http://[::ffff:127.0.0.1]:80", "https://api.example.com", "https://example.com:8443/",
        "HTTPS://EXAMPLE.COM", "https://[2001:db8::1]:443", "https://10.0.0.1"}) {
    EXPECT_NO_THROW(check_marketplace_endpoint(url)) << url;
  }
}

TEST(EbayEndpoint, RefusesWhatWouldLeaveThisComputerInTheClearOrNameMoreThanAHost) {
  for (const char* url : {
           // plain http to another host
           "http://example.com", "http://10.0.0.1:80", "http://[::2]:80", "http://128.0.0.1",
           // numbers a resolver would read as loopback (or as something else)
           "http://0177.0.0.1", "http://127.1", "http://2130706433", "http://127.0.0.01", "http://0x7f.0.0.1",
           // hosts that only begin like loopback
           "http://127.0.0.1.example.com", "http://localhost.example.com", "http://127.0.0.1@example.com",
           "http://user:pass@127.0.0.1", "http://example.com#@127.0.0.1", "http://example.com\\@127.0.0.1",
           // not a base address
           "https://example.com/path", "https://example.com?x=1", "http://127.0.0.1:8080/api",
           // other schemes, no scheme, no host, bad ports
           "ftp://127.0.0.1", "file:///etc/passwd", "127.0.0.1:8080", "", "http://", "https://", "http://:80",
           "http://127.0.0.1:", "http://127.0.0.1:0", "http://127.0.0.1:65536", "http://127.0.0.1:80a",
           "http://[::1", "http://[::1]x", "http://[zz::1]:80", "http://::1:80", "https://exa mple.com"}) {
    EXPECT_THROW(check_marketplace_endpoint(url), std::invalid_argument) << url;
  }
}

TEST(EbayEndpoint, TheRefusalNamesTheEndpointAndTheRule) {
  try {
    check_marketplace_endpoint("http://example.com:8080");
    FAIL() << "accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()),
              "The marketplace endpoint http://example.com:8080 must use https://: plain http:// is allowed only "
              "on 127.0.0.1, ::1 or localhost");
  }
}

// --- encodings the requests use

TEST(EbayEncoding, QueryFormAndBasicCredentials) {
  EXPECT_EQ(url_encode("lastmodifieddate:[2026-12-29T10:00:00.000Z..]"),
            "lastmodifieddate%3A%5B2026-12-29T10%3A00%3A00.000Z..%5D");
  EXPECT_EQ(url_encode("a b&c=d/é~"), "a%20b%26c%3Dd%2F%C3%A9~");
  EXPECT_EQ(form_encode({{"grant_type", "refresh_token"}, {"refresh_token", "v^1.1#i^1+r=="}, {"scope", "a b"}}),
            "grant_type=refresh_token&refresh_token=v%5E1.1%23i%5E1%2Br%3D%3D&scope=a%20b");
  EXPECT_EQ(base64("Aladdin:open sesame"), "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  EXPECT_EQ(base64(""), "");
  EXPECT_EQ(base64("a"), "YQ==");
}

}  // namespace
}  // namespace pw::marketplaces
