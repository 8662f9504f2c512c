// The template operations' main paths.
#include "support.h"

namespace pw::test {
namespace {

std::string id_of(const Json& t) { return t["id"].get<std::string>(); }

TEST(Templates, CreateKeepsEveryMemberAndLeavesOutTheAbsentOnes) {
  Service service;
  // A shipping price of 0 means a value was given, so it has to come back as 0 and must not be
  // treated like a missing one.
  const Json full = service.create_template({{"defaultShippingPrice", 0},
                                             {"defaultHandlingTime", 1},
                                             {"defaultFormat", "FIXED_PRICE"},
                                             {"defaultCondition", "OPEN_BOX"},
                                             {"bestOfferEnabled", true},
                                             {"categoryName", "Consumer Electronics"}});
  EXPECT_EQ(full["defaultShippingPrice"], 0);
  EXPECT_EQ(full["defaultHandlingTime"], 1);
  EXPECT_EQ(full["defaultFormat"], "FIXED_PRICE");
  EXPECT_EQ(full["defaultCondition"], "OPEN_BOX");
  EXPECT_EQ(full["bestOfferEnabled"], true);
  // isActive is not passed above and still comes back as true. The next template passes false,
  // which must be kept and not replaced by true.
  EXPECT_EQ(full["isActive"], true);
  EXPECT_EQ(full["categoryName"], "Consumer Electronics");
  EXPECT_EQ(full["titleTemplate"], "{{brand}} {{model}} - Open Box");
  EXPECT_EQ(full["createdAt"], "2026-02-09T14:03:11.512Z");

  const Json bare = service.create_template({{"isActive", false}});
  EXPECT_EQ(bare["isActive"], false);
  // Optional members that were never given are left out of the answer, including the flag
  // bestOfferEnabled, which must not turn into false.
  for (const char* absent : {"defaultShippingPrice", "defaultHandlingTime", "defaultFormat", "defaultCondition",
                             "bestOfferEnabled", "categoryName"}) {
    EXPECT_FALSE(bare.contains(absent)) << absent;
  }
}

TEST(Templates, ListAllByIdAndByMarketplace) {
  Service service;
  const Json a = service.create_template({{"name", "A"}, {"marketplace", "EBAY"}});
  const Json b = service.create_template({{"name", "B"}, {"marketplace", "MERCARI"}});
  const Json c = service.create_template({{"name", "C"}, {"marketplace", "EBAY"}});

  // Templates come in the order of their creation, unlike listings, which come newest first. The
  // clock does not move between the three, so their times cannot decide the order.
  EXPECT_EQ(service.get("/api/templates").json(), Json::array({a, b, c}));
  EXPECT_EQ(service.get("/api/templates/" + id_of(b)).json(), b);
  EXPECT_EQ(service.get("/api/templates/marketplace/EBAY").json(), Json::array({a, c}));
  // A known marketplace without templates answers an empty list; only an unknown code is an error.
  EXPECT_EQ(service.get("/pwise/templates/marketplace/SHOPIFY").json(), Json::array());
  EXPECT_EQ(service.get("/api/templates/999").status, 404);
  EXPECT_EQ(service.get("/api/templates/999").message(), "Template not found");
}

TEST(Templates, UpdateChangesOnlyTheGivenMembers) {
  Service service;
  const Json t = service.create_template({{"defaultShippingPrice", 8.99}, {"categoryName", "Phones"}});
  service.advance(1000);
  const Reply reply =
      service.patch("/api/templates/" + id_of(t), {{"name", "Phones - Like New"}, {"defaultShippingPrice", nullptr}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  const Json updated = reply.json();
  EXPECT_EQ(updated["name"], "Phones - Like New");
  // A null removes the optional member. The members the request does not name, such as
  // categoryName and titleTemplate, keep their values.
  EXPECT_FALSE(updated.contains("defaultShippingPrice"));
  EXPECT_EQ(updated["categoryName"], "Phones");
  EXPECT_EQ(updated["titleTemplate"], t["titleTemplate"]);
  EXPECT_EQ(updated["createdAt"], t["createdAt"]);
  // The clock was moved on by 1000 ms, so 11.512 becomes 12.512 here while createdAt keeps the old
  // time.
  EXPECT_EQ(updated["updatedAt"], "2026-02-09T14:03:12.512Z");
}

TEST(Templates, ToggleActiveFlipsAndAnswersTheTemplate) {
  Service service;
  const Json t = service.create_template();
  const std::string path = "/pwise/templates/" + id_of(t) + "/toggle-active";
  // The request has no body: the new value is the opposite of the stored one. Sending it twice
  // therefore ends where it began, from true to false and back to true.
  Reply reply = service.post(path);
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(reply.json()["isActive"], false);
  reply = service.post(path);
  EXPECT_EQ(reply.json()["isActive"], true);
  EXPECT_EQ(service.post("/api/templates/999/toggle-active").status, 404);
}

TEST(Templates, DeleteAnswersTheDeletedTemplate) {
  Service service;
  const Json t = service.create_template();
  const Reply reply = service.del("/api/templates/" + id_of(t));
  ASSERT_EQ(reply.status, 200);
  // The deleted template is answered in full. The list is then empty, and deleting the same id
  // again finds nothing.
  EXPECT_EQ(reply.json(), t);
  EXPECT_EQ(service.get("/api/templates").json(), Json::array());
  EXPECT_EQ(service.del("/api/templates/" + id_of(t)).status, 404);
}

}  // namespace
}  // namespace pw::test
