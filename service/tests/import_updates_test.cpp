// An import of rows that name stored listings: a spreadsheet exported from
// this store comes back as updates of the members that differ, never as
// copies; rows that name nothing stored create listings.
#include "support.h"

namespace pw::test {
namespace {

std::string id_of(const Json& listing) { return listing["id"].get<std::string>(); }

// A listing as an exported row comes back: every member a caller may set,
// with its id and reference, the members the service sets left out.
Json exported_row(const Json& listing) {
  Json row = listing;
  for (const char* set_by_the_service :
       {"status", "soldPrice", "soldTo", "soldAt", "fees", "shippingCost", "externalId", "syncState", "syncError",
        "createdAt", "updatedAt"}) {
    row.erase(set_by_the_service);
  }
  return row;
}

Json import(Service& service, const Json& rows, int expected_status = 201) {
  const Reply reply = service.post("/api/listings/import", Json{{"listings", rows}});
  EXPECT_EQ(reply.status, expected_status) << reply.body.substr(0, 400);
  return reply.json();
}

TEST(ImportUpdates, AnExportedFileImportsBackChangingNothing) {
  Service service;
  service.listing_through({"publish"}, {{"description", "Boxed"}, {"views", 12}, {"watchers", 3}});
  service.listing_through({"publish", "sold"}, {{"photoUrls", {"https://img.example/a.jpg"}}});
  service.create_listing({{"internalPalletId", "P7"}, {"costOfGoods", 2.5}});
  const std::string before = store_snapshot(service);
  Json rows = Json::array();
  for (const Json& listing : service.get("/api/listings").json()) rows.push_back(exported_row(listing));
  service.advance(60'000);
  const Json answer = import(service, rows);
  EXPECT_EQ(answer["created"], 0);
  EXPECT_EQ(answer["updated"], 0);
  EXPECT_EQ(answer["listings"], service.get("/api/listings").json());
  EXPECT_EQ(store_snapshot(service), before);
}

TEST(ImportUpdates, OnlyTheMembersThatDifferChangeThroughTheRulesOfAnEdit) {
  Service service;
  const Json lamp = service.listing_through({"publish"}, {{"title", "Lamp"}, {"price", 20}, {"views", 40}});
  const Json chair = service.listing_through({"publish"}, {{"title", "Chair"}, {"price", 35}});
  service.advance(60'000);
  Json lamp_row = exported_row(lamp);
  lamp_row["price"] = 18.5;
  lamp_row.erase("views");  // a column the file left out stays as stored
  Json chair_row = exported_row(chair);
  chair_row.erase("id");  // named by its reference alone
  chair_row["title"] = "Oak chair";
  Json new_row = exported_row(lamp);
  new_row.erase("id");
  new_row.erase("listingId");
  new_row["pwid"] = "PW-NEW";
  const Json answer = import(service, {lamp_row, chair_row, new_row});
  EXPECT_EQ(answer["created"], 1);
  EXPECT_EQ(answer["updated"], 2);
  ASSERT_EQ(answer["listings"].size(), 3u);

  const Json lamp_after = service.get("/api/listings/" + id_of(lamp)).json();
  EXPECT_EQ(answer["listings"][0], lamp_after);
  EXPECT_EQ(lamp_after["price"], 18.5);
  EXPECT_EQ(lamp_after["originalPrice"], 20);  // a reprice keeps the first asking price
  EXPECT_EQ(lamp_after["views"], 40);
  EXPECT_EQ(lamp_after["status"], "ACTIVE");
  EXPECT_EQ(service.get("/api/listings/" + id_of(lamp) + "/history").json().back(),
            Json({{"at", lamp_after["updatedAt"]}, {"event", "UPDATED"}, {"detail", "price, originalPrice"}}));
  EXPECT_EQ(service.get("/api/listings/" + id_of(chair)).json()["title"], "Oak chair");
  EXPECT_EQ(service.get("/api/listings/" + id_of(chair) + "/history").json().back()["detail"], "title");
  EXPECT_EQ(answer["listings"][2]["pwid"], "PW-NEW");
  EXPECT_EQ(answer["listings"][2]["status"], "DRAFT");
  EXPECT_EQ(service.get("/api/listings").json().size(), 3u);
}

TEST(ImportUpdates, ASoldListingsNewPriceRefusesTheImportAndNamesTheRow) {
  Service service;
  const Json active = service.listing_through({"publish"}, {{"price", 20}});
  const Json sold = service.listing_through({"publish", "sold"}, {{"price", 30}});
  const std::string before = store_snapshot(service);
  Json active_row = exported_row(active);
  active_row["price"] = 15;
  Json sold_row = exported_row(sold);
  sold_row["price"] = 25;
  Json renamed_sold = exported_row(sold);
  renamed_sold["title"] = "Sold, renamed";  // a sold listing takes changes that leave its price
  const Json answer = import(service, {active_row, sold_row, renamed_sold}, 400);
  EXPECT_EQ(answer["rows"], Json::parse(R"([{"row": 1, "message": "The price of a sold listing cannot change"}])"));
  EXPECT_EQ(store_snapshot(service), before);
}

TEST(ImportUpdates, ARowNamingNoStoredListingCreatesOne) {
  Service service;
  const Json stored = service.create_listing();
  // Rows exported from another store: their ids and references name nothing here.
  Json other_store = exported_row(stored);
  other_store["id"] = "987654";
  other_store["listingId"] = "LS-20250101-0042";
  Json odd_id = exported_row(stored);
  odd_id["id"] = "not-an-id";
  odd_id.erase("listingId");
  const Json answer = import(service, {other_store, odd_id});
  EXPECT_EQ(answer["created"], 2);
  EXPECT_EQ(answer["updated"], 0);
  for (const Json& created : answer["listings"]) {
    EXPECT_NE(created["id"], "987654");
    EXPECT_NE(created["listingId"], "LS-20250101-0042");
  }
  EXPECT_EQ(service.get("/api/listings").json().size(), 3u);
  // An empty store takes another store's file whole.
  Service empty;
  EXPECT_EQ(import(empty, Json::array({other_store}))["created"], 1);
}

TEST(ImportUpdates, AnIdOrReferenceOfTheWrongTypeIsABadRow) {
  Service service;
  Json row = exported_row(service.create_listing());
  Json numeric = row;
  numeric["id"] = 1;
  Json listed = row;
  listed["listingId"] = Json::array();
  const Json answer = import(service, {row, numeric, listed}, 400);
  EXPECT_EQ(answer["rows"], Json::parse(R"([{"row": 1, "message": "id must be a text"},
                                            {"row": 2, "message": "listingId must be a text"}])"));
}

}  // namespace
}  // namespace pw::test
