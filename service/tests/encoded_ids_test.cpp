// An encoded "/" or "?" in a path segment is part of that segment: the id
// "90/publish" names no record, it never publishes listing 90.
#include "support.h"

namespace pw::test {
namespace {

std::string snapshot(Service& service) {
  return service.get("/api/listings").body + service.get("/api/templates").body;
}

TEST(EncodedIds, ASlashOrQuestionMarkInAnIdNamesNoRecord) {
  Service service;
  const std::string draft = service.create_listing()["id"];
  const std::string active = service.listing_through({"publish"})["id"];
  const std::string ended = service.listing_through({"publish", "end"})["id"];
  const std::string reference = service.get("/api/listings/" + active).json()["listingId"];
  const std::string t = service.create_template()["id"];
  const std::string before = snapshot(service);

  const std::string listing_gone = "Listing not found";
  const std::string template_gone = "Template not found";
  const struct {
    const char* method;
    std::string path;
    std::string body;
    int status;
    std::string message;
  } cases[] = {
      // Each listing route, its id carrying what would otherwise be another route.
      {"GET", "/api/listings/" + active + "%2F", "", 404, listing_gone},
      {"GET", "/api/listings/" + active + "%3F", "", 404, listing_gone},
      {"PATCH", "/api/listings/" + active + "%2Fprice", R"({"price": 1})", 404, listing_gone},
      {"PATCH", "/pwise/listings/" + active + "%2Fprice", R"({"price": 1})", 404, listing_gone},
      {"PATCH", "/api/listings/" + active + "%3Fprice=1", R"({"title": "x"})", 404, listing_gone},
      {"DELETE", "/api/listings/" + active + "%2F", "", 404, listing_gone},
      {"DELETE", "/api/listings/" + active + "%3F", "", 404, listing_gone},
      {"DELETE", "/api/listings/" + active + "%2Fend", "", 404, listing_gone},
      {"POST", "/api/listings/" + draft + "%2Fpublish", "", 404, listing_gone},
      {"POST", "/pwise/listings/" + draft + "%2fpublish", "", 404, listing_gone},
      {"POST", "/api/listings/" + draft + "%3F/publish", "", 404, listing_gone},
      {"POST", "/api/listings/" + active + "%2Fsold", R"({"soldPrice": 5})", 404, listing_gone},
      {"POST", "/api/listings/" + active + "%3F/sold", R"({"soldPrice": 5})", 404, listing_gone},
      {"POST", "/api/listings/" + active + "%2Fend", "", 404, listing_gone},
      {"POST", "/api/listings/" + active + "%3F/end", "", 404, listing_gone},
      {"POST", "/api/listings/" + ended + "%2Frelist", "", 404, listing_gone},
      {"POST", "/api/listings/" + ended + "%3F/relist", "", 404, listing_gone},
      {"PATCH", "/api/listings/" + active + "%2F/price", R"({"price": 1})", 404, listing_gone},
      {"PATCH", "/api/listings/" + active + "%3F/price", R"({"price": 1})", 404, listing_gone},
      {"GET", "/api/listings/by-listing-id%2F" + reference, "", 404, listing_gone},
      {"GET", "/api/listings/by-listing-id/" + reference + "%2F", "", 404, listing_gone},
      {"GET", "/api/listings/by-listing-id/" + reference + "%3F", "", 404, listing_gone},
      // Each template route.
      {"GET", "/api/templates/" + t + "%2F", "", 404, template_gone},
      {"GET", "/api/templates/" + t + "%3F", "", 404, template_gone},
      {"PATCH", "/api/templates/" + t + "%2F", R"({"name": "x"})", 404, template_gone},
      {"PATCH", "/api/templates/" + t + "%3F", R"({"name": "x"})", 404, template_gone},
      {"DELETE", "/api/templates/" + t + "%2F", "", 404, template_gone},
      {"DELETE", "/api/templates/" + t + "%3F", "", 404, template_gone},
      {"POST", "/api/templates/" + t + "%2Ftoggle-active", "", 404, template_gone},
      {"POST", "/pwise/templates/" + t + "%2Ftoggle-active", "", 404, template_gone},
      {"POST", "/api/templates/" + t + "%3F/toggle-active", "", 404, template_gone},
      {"GET", "/api/templates/marketplace%2FEBAY", "", 404, template_gone},
      {"GET", "/api/templates/marketplace/EBAY%2F", "", 400,
       "marketplace must be one of "
       "EBAY, AMAZON, WHATNOT, MERCARI, FACEBOOK, SHOPIFY, OTHER"},
      // The prefix itself is matched as sent.
      {"GET", "/api%2Flistings", "", 404, "Not found"},
      {"POST", "/api%2Flistings%2F" + draft + "%2Fpublish", "", 404, "Not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    const Reply reply = service.request(c.method, c.path, c.body);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    EXPECT_EQ(reply.message(), c.message);
  }
  EXPECT_EQ(snapshot(service), before);
}

// Segments are decoded once they are apart, so an encoded letter still
// reaches its operation.
TEST(EncodedIds, OtherEncodedCharactersAreDecodedWithinTheirSegment) {
  Service service;
  const Json listing = service.listing_through({"publish"});
  const std::string id = listing["id"];
  const std::string reference = listing["listingId"];
  const struct {
    const char* method;
    std::string path;
    int status;
  } cases[] = {
      {"GET", "/api/listings/%3" + id.substr(0, 1) + id.substr(1), 200},
      {"GET", "/api/listings/by-listing-id/" + reference.substr(0, 2) + "%2D" + reference.substr(3), 200},
      {"GET", "/api/templates/marketplace/%45BAY", 200},
      {"GET", "/api/stats/sell%2Dthrough", 200},
      {"POST", "/api/listings/" + id + "/%65nd", 200},
      {"GET", "/api/listings/" + id + "%", 404},
      {"GET", "/api/listings/" + id + "%zz", 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    EXPECT_EQ(service.request(c.method, c.path).status, c.status);
  }
  EXPECT_EQ(service.get("/api/listings/" + id).json()["status"], "ENDED");
}

}  // namespace
}  // namespace pw::test
