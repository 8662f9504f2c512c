// Every life-cycle action from every status: allowed moves answer 200 and
// the new status, the rest 409 and leave the listing as it was.
#include <cctype>

#include "support.h"

namespace pw::test {
namespace {

// How to bring a new listing into each status.
const std::map<std::string, std::vector<std::string>> kPathTo = {
    {"DRAFT", {}},
    {"ACTIVE", {"publish"}},
    {"SOLD", {"publish", "sold"}},
    {"ENDED", {"publish", "end"}},
    {"RELISTED", {"publish", "end", "relist"}},
};

struct Move {
  const char* from;
  const char* action;
  const char* to;  // nullptr: refused with 409
};

const Move kMoves[] = {
    {"DRAFT", "publish", "ACTIVE"},  {"DRAFT", "sold", nullptr},       {"DRAFT", "end", nullptr},
    {"DRAFT", "relist", nullptr},    {"ACTIVE", "publish", nullptr},   {"ACTIVE", "sold", "SOLD"},
    {"ACTIVE", "end", "ENDED"},      {"ACTIVE", "relist", nullptr},    {"SOLD", "publish", nullptr},
    {"SOLD", "sold", nullptr},       {"SOLD", "end", nullptr},         {"SOLD", "relist", nullptr},
    {"ENDED", "publish", "ACTIVE"},  {"ENDED", "sold", nullptr},       {"ENDED", "end", nullptr},
    {"ENDED", "relist", "RELISTED"}, {"RELISTED", "publish", nullptr}, {"RELISTED", "sold", "SOLD"},
    {"RELISTED", "end", "ENDED"},    {"RELISTED", "relist", nullptr},
};

TEST(Lifecycle, EveryActionFromEveryStatus) {
  Service service;
  for (const Move& move : kMoves) {
    SCOPED_TRACE(std::string(move.from) + " " + move.action);
    const Json before = service.listing_through(kPathTo.at(move.from));
    ASSERT_EQ(before["status"], move.from);
    const std::string path = "/api/listings/" + before["id"].get<std::string>() + "/" + move.action;
    service.advance(1000);
    const Reply reply =
        std::string(move.action) == "sold" ? service.post(path, Json{{"soldPrice", 99.5}}) : service.post(path);
    const Json after = service.get("/api/listings/" + before["id"].get<std::string>()).json();
    if (move.to) {
      EXPECT_EQ(reply.status, 200) << reply.body;
      Json answer = reply.json();
      EXPECT_EQ(answer["status"], move.to);
      // A sale also names the listings it ended: none, the item has one.
      if (std::string(move.action) == "sold") {
        EXPECT_EQ(answer["endedListingIds"], Json::array());
        answer.erase("endedListingIds");
      }
      EXPECT_EQ(after, answer);
      EXPECT_NE(after["updatedAt"], before["updatedAt"]);
    } else {
      EXPECT_EQ(reply.status, 409) << reply.body;
      // The refusal names the status as a user reads it: "A sold listing cannot be ended".
      std::string status = move.from;
      for (char& c : status) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_NE(reply.message().find(" " + status + " listing cannot be"), std::string::npos) << reply.message();
      EXPECT_EQ(after, before);
    }
  }
}

TEST(Lifecycle, ASoldListingKeepsItsPrice) {
  Service service;
  const Json sold = service.listing_through({"publish", "sold"});
  const std::string id = sold["id"].get<std::string>();
  EXPECT_EQ(service.patch("/api/listings/" + id + "/price", {{"price", 1}}).status, 409);
  EXPECT_EQ(service.patch("/api/listings/" + id, {{"price", 1}}).status, 409);
  // Other corrections are still allowed.
  const Reply renamed = service.patch("/api/listings/" + id, {{"title", "Corrected title"}});
  EXPECT_EQ(renamed.status, 200);
  EXPECT_EQ(renamed.json()["price"], sold["price"]);
  EXPECT_EQ(renamed.json()["status"], "SOLD");
}

TEST(Lifecycle, StatusChangesOnlyThroughTheActions) {
  Service service;
  const Json listing = service.create_listing();
  const Reply reply = service.patch("/api/listings/" + listing["id"].get<std::string>(), {{"status", "SOLD"}});
  EXPECT_EQ(reply.status, 400);
  EXPECT_EQ(reply.message(), "status changes only through publish, sold, end and relist");
}

}  // namespace
}  // namespace pw::test
