// The user's preferences: the defaults of a new store, a save that keeps
// every switch, and refusals that change nothing.
#include "support.h"

namespace pw::test {
namespace {

const Json kDefaults = Json::parse(R"({
  "notifications": {"newSale": true, "priceChange": true, "lowStock": false, "dailyReport": true, "weeklyReport": true},
  "automation": {"autoRelist": true, "autoPriceReduction": false, "crossPost": true, "inventorySync": true}
})");

// The defaults with every switch turned over.
Json all_turned_over() {
  Json turned = kDefaults;
  for (auto& [group, switches] : turned.items()) {
    for (auto& [name, value] : switches.items()) value = !value.get<bool>();
  }
  return turned;
}

TEST(Settings, ANewStoreHoldsTheDefaults) {
  Service service;
  for (const char* prefix : {"/api", "/pwise"}) {
    const Reply reply = service.get(std::string(prefix) + "/settings");
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json(), kDefaults);
  }
}

TEST(Settings, ASaveKeepsEverySwitch) {
  Json one_off = kDefaults;
  one_off["automation"]["inventorySync"] = false;
  Json all_false = kDefaults;
  for (auto& [group, switches] : all_false.items()) {
    for (auto& [name, value] : switches.items()) value = false;
  }
  TempDir dir;
  ServiceOptions options;
  options.db_path = dir.path() + "/listings.db";
  for (const Json& wanted : {all_turned_over(), one_off, all_false, kDefaults}) {
    SCOPED_TRACE(wanted.dump());
    {
      Service service(options);
      const Reply saved = service.put("/pwise/settings", wanted);
      ASSERT_EQ(saved.status, 200) << saved.body;
      EXPECT_EQ(saved.json(), wanted);
      EXPECT_EQ(service.get("/api/settings").json(), wanted);
    }
    // Kept in the store, not in the process.
    Service reopened(options);
    EXPECT_EQ(reopened.get("/api/settings").json(), wanted);
  }
}

TEST(Settings, ABadSaveIsRefusedAndChangesNothing) {
  Service service;
  const Json saved = all_turned_over();
  ASSERT_EQ(service.put("/api/settings", saved).status, 200);

  const auto with = [](const char* group, const char* name, const Json& value) {
    Json body = kDefaults;
    body[group][name] = value;
    return body.dump();
  };
  const auto without = [](const char* group, const char* name) {
    Json body = kDefaults;
    if (name) {
      body[group].erase(name);
    } else {
      body.erase(group);
    }
    return body.dump();
  };
  const struct {
    std::string body;
    std::string message;
  } cases[] = {
      // Missing members.
      {without("notifications", nullptr), "notifications is required"},
      {without("automation", nullptr), "automation is required"},
      {without("notifications", "lowStock"), "notifications.lowStock is required"},
      {without("automation", "inventorySync"), "automation.inventorySync is required"},
      {with("automation", "crossPost", nullptr), "automation.crossPost must be true or false"},
      {R"({"notifications": null, "automation": {}})", "notifications is required"},
      // Unknown members.
      {with("notifications", "smsAlerts", true), "Unknown member: notifications.smsAlerts"},
      {with("automation", "InventorySync", true), "Unknown member: automation.InventorySync"},
      {[] {
         Json body = kDefaults;
         body["appearance"] = {{"theme", "dark"}};
         return body.dump();
       }(),
       "Unknown member: appearance"},
      // Not booleans.
      {with("notifications", "newSale", 1), "notifications.newSale must be true or false"},
      {with("notifications", "newSale", 0), "notifications.newSale must be true or false"},
      {with("automation", "autoRelist", "true"), "automation.autoRelist must be true or false"},
      {with("automation", "autoRelist", Json::array({true})), "automation.autoRelist must be true or false"},
      {R"({"notifications": true, "automation": true})", "notifications must be an object"},
      {R"({"notifications": [], "automation": {}})", "notifications must be an object"},
      // Not a settings object at all.
      {"{}", "notifications is required"},
      {"[]", "The request body must be a JSON object"},
      {"", "A JSON body is required"},
      {"{\"notifications\": ", "The request body is not valid JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const Reply reply = service.request("PUT", "/api/settings", c.body);
    EXPECT_EQ(reply.status, 400) << reply.body;
    EXPECT_EQ(reply.message(), c.message);
  }
  EXPECT_EQ(service.get("/api/settings").json(), saved);
}

TEST(Settings, OnlyReadAndSave) {
  Service service;
  for (const char* method : {"POST", "PATCH", "DELETE"}) {
    SCOPED_TRACE(method);
    const Reply reply = service.request(method, "/api/settings", kDefaults.dump());
    EXPECT_EQ(reply.status, 405);
    EXPECT_EQ(reply.header("Allow"), "GET, PUT");
  }
  const Reply preflight = service.request("OPTIONS", "/pwise/settings", "",
                                          {{"Origin", kAppOrigin}, {"Access-Control-Request-Method", "PUT"}});
  EXPECT_EQ(preflight.status, 204);
  EXPECT_EQ(preflight.header("Allow"), "GET, POST, PUT, PATCH, DELETE, OPTIONS");
  EXPECT_NE(preflight.header("Access-Control-Allow-Methods").find("PUT"), std::string::npos);
  // A save from a foreign origin is refused like every other change.
  const Reply foreign = service.request("PUT", "/pwise/settings", all_turned_over().dump(),
                                        {{"Origin", "https://evil.example"}, {"Content-Type", "application/json"}});
  EXPECT_EQ(foreign.status, 403);
  EXPECT_EQ(service.get("/api/settings").json(), kDefaults);
}

}  // namespace
}  // namespace pw::test
