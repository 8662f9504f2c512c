// Cross-listing: new drafts of a listing's item on other marketplaces, all
// of them or none.
#include "support.h"

namespace pw::test {
namespace {

std::string id_of(const Json& listing) { return listing["id"].get<std::string>(); }

std::string snapshot(Service& service) { return service.get("/api/listings").body; }

TEST(CrossList, CreatesADraftPerMarketplaceWithTheItemsContent) {
  Service service;
  const Json source = service.listing_through(
      {"publish"}, {{"pwid", "PWID-CAM"},
                    {"internalPalletId", "P7BBY"},
                    {"marketplace", "EBAY"},
                    {"title", "Canon EOS R6 body"},
                    {"description", "Shutter count 4,210. Box and strap."},
                    {"price", 1299.5},
                    {"condition", "LIKE_NEW"},
                    {"format", "BEST_OFFER"},
                    {"views", 57},
                    {"watchers", 6},
                    {"photoUrls", {"https://img.example/r6-1.jpg", "https://img.example/r6-2.jpg"}},
                    {"externalUrl", "https://www.ebay.com/itm/555"}});
  service.advance(3'600'000);
  const Reply reply =
      service.post("/api/listings/" + id_of(source) + "/cross-list", Json{{"marketplaces", {"MERCARI", "AMAZON"}}});
  ASSERT_EQ(reply.status, 201) << reply.body;
  const Json copies = reply.json();
  ASSERT_EQ(copies.size(), 2u);
  const char* marketplaces[] = {"MERCARI", "AMAZON"};
  const char* references[] = {"LS-20260209-0002", "LS-20260209-0003"};
  for (std::size_t i = 0; i < copies.size(); ++i) {
    SCOPED_TRACE(marketplaces[i]);
    Json expected = {{"id", copies[i]["id"]},
                     {"listingId", references[i]},
                     {"pwid", "PWID-CAM"},
                     {"internalPalletId", "P7BBY"},
                     {"marketplace", marketplaces[i]},
                     {"title", "Canon EOS R6 body"},
                     {"description", "Shutter count 4,210. Box and strap."},
                     {"price", 1299.5},
                     {"condition", "LIKE_NEW"},
                     {"status", "DRAFT"},
                     {"format", "BEST_OFFER"},
                     {"views", 0},
                     {"photoUrls", {"https://img.example/r6-1.jpg", "https://img.example/r6-2.jpg"}},
                     {"syncState", "LOCAL"},
                     {"createdAt", "2026-02-09T15:03:11.512Z"},
                     {"updatedAt", "2026-02-09T15:03:11.512Z"}};
    EXPECT_EQ(copies[i], expected);
    EXPECT_NE(copies[i]["id"], source["id"]);
    EXPECT_EQ(service.get("/api/listings/" + id_of(copies[i])).json(), copies[i]);
  }
  EXPECT_NE(copies[0]["id"], copies[1]["id"]);
  // The source itself is left as it was.
  EXPECT_EQ(service.get("/pwise/listings/" + id_of(source)).json(), source);
}

TEST(CrossList, AMarketplaceIsFreeOnceTheItemsListingThereIsSoldOrEnded) {
  Service service;
  {
    Json settings = service.get("/api/settings").json();
    settings["automation"]["inventorySync"] = false;  // so that the item can be sold on Amazon and stay listed
    ASSERT_EQ(service.put("/api/settings", settings).status, 200);
  }
  const Json source = service.listing_through({"publish"}, {{"pwid", "PWID-FREE"}});
  service.listing_through({"publish", "sold"}, {{"pwid", "PWID-FREE"}, {"marketplace", "AMAZON"}});
  service.listing_through({"publish", "end"}, {{"pwid", "PWID-FREE"}, {"marketplace", "MERCARI"}});
  const Reply reply = service.post("/api/listings/" + id_of(source) + "/cross-list",
                                   Json{{"marketplaces", {"AMAZON", "MERCARI", "OTHER"}}});
  ASSERT_EQ(reply.status, 201) << reply.body;
  EXPECT_EQ(reply.json().size(), 3u);
}

TEST(CrossList, RefusalsCreateNothing) {
  Service service;
  const Json source = service.listing_through({"publish"}, {{"pwid", "PWID-TAKEN"}});  // on EBAY
  service.create_listing({{"pwid", "PWID-TAKEN"}, {"marketplace", "AMAZON"}});         // a draft
  service.listing_through({"publish"}, {{"pwid", "PWID-TAKEN"}, {"marketplace", "WHATNOT"}});
  service.listing_through({"publish", "end", "relist"}, {{"pwid", "PWID-TAKEN"}, {"marketplace", "FACEBOOK"}});
  service.listing_through({"publish"}, {{"pwid", "PWID-ELSEWHERE"}, {"marketplace", "SHOPIFY"}});
  const std::string path = "/api/listings/" + id_of(source) + "/cross-list";
  const std::string before = snapshot(service);
  const std::string codes = "EBAY, AMAZON, WHATNOT, MERCARI, FACEBOOK, SHOPIFY, OTHER";

  const struct {
    std::string path;
    std::string body;
    int status;
    std::string message;
  } cases[] = {
      // Malformed lists.
      {path, R"({"marketplaces": []})", 400, "marketplaces must name at least one marketplace"},
      {path, R"({"marketplaces": ["MERCARI", "MERCARI"]})", 400, "marketplaces names MERCARI twice"},
      {path, R"({"marketplaces": ["MERCARI", "ETSY"]})", 400, "marketplaces must be a list of " + codes},
      {path, R"({"marketplaces": ["mercari"]})", 400, "marketplaces must be a list of " + codes},
      {path, R"({"marketplaces": [3]})", 400, "marketplaces must be a list of " + codes},
      {path, R"({"marketplaces": "MERCARI"})", 400, "marketplaces must be a list of " + codes},
      {path, R"({"marketplaces": null})", 400, "marketplaces is required"},
      {path, R"({})", 400, "marketplaces is required"},
      {path, R"({"marketplaces": ["MERCARI"], "price": 5})", 400, "Unknown member: price"},
      {path, "", 400, "A JSON body is required"},
      // The listing's own marketplace, also beside a free one.
      {path, R"({"marketplaces": ["EBAY"]})", 400, "The listing is already on eBay"},
      {path, R"({"marketplaces": ["MERCARI", "EBAY"]})", 400, "The listing is already on eBay"},
      // The item already listed there and not sold or ended, also beside a free one.
      {path, R"({"marketplaces": ["AMAZON"]})", 409, "Item PWID-TAKEN is already listed on Amazon (draft)"},
      {path, R"({"marketplaces": ["MERCARI", "WHATNOT"]})", 409,
       "Item PWID-TAKEN is already listed on Whatnot (active)"},
      {path, R"({"marketplaces": ["FACEBOOK", "OTHER"]})", 409,
       "Item PWID-TAKEN is already listed on Facebook (relisted)"},
      // Unknown listings.
      {"/api/listings/999/cross-list", R"({"marketplaces": ["MERCARI"]})", 404, "Listing not found"},
      {"/api/listings/x/cross-list", R"({"marketplaces": ["MERCARI"]})", 404, "Listing not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + c.body);
    const Reply reply = service.request("POST", c.path, c.body);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    EXPECT_EQ(reply.message(), c.message);
  }
  EXPECT_EQ(snapshot(service), before);
  // Nothing in the history either.
  for (const auto& event : service.get("/api/listings/" + id_of(source) + "/history").json()) {
    EXPECT_NE(event["event"], "CROSS_LISTED");
  }
}

}  // namespace
}  // namespace pw::test
