// Each member's rule, on every path that writes it. The cases are shared
// with the front end's suites (tests/shared/listing-field-rules.json), so
// the form, the spreadsheet preview and the service cannot drift apart.
#include <fstream>
#include <set>

#include "support.h"

namespace pw::test {
namespace {

struct FieldCase {
  std::string field;
  std::string value;
  bool valid = false;
  std::string label;  // for failure messages
};

const Json& rule_table() {
  static const Json table = [] {
    std::ifstream file(PW_SHARED_TESTS_DIR "/listing-field-rules.json");
    EXPECT_TRUE(file) << "cannot read the shared field rules";
    return Json::parse(file);
  }();
  return table;
}

std::vector<FieldCase> field_cases() {
  std::vector<FieldCase> cases;
  for (const Json& c : rule_table()["cases"]) {
    FieldCase fc{c["field"], c["value"], c["valid"], ""};
    fc.label = fc.field + " = \"" + fc.value.substr(0, 24) + (fc.value.size() > 24 ? "...\"" : "\"");
    cases.push_back(fc);
  }
  return cases;
}

bool is_number_member(const std::string& field) {
  static const std::set<std::string> numbers = {"price", "originalPrice", "costOfGoods", "views", "watchers"};
  return numbers.count(field) > 0;
}

// The value as the front end sends it: a number-like text of a number
// member as that number, a photo cell as its list of addresses.
Json wire_value(const std::string& field, const std::string& text) {
  if (is_number_member(field)) {
    try {
      const Json number = Json::parse(text);
      if (number.is_number()) return number;
    } catch (const Json::exception&) {
    }
    return text;
  }
  if (field == "photoUrls") {
    Json list = Json::array();
    std::size_t start = 0;
    while ((start = text.find_first_not_of(' ', start)) != std::string::npos) {
      const std::size_t end = text.find(' ', start);
      list.push_back(text.substr(start, end - start));
      start = end;
    }
    return list;
  }
  return text;
}

// A create body: the table's base with the case applied; an empty text
// leaves an optional member out.
Json body_of(const FieldCase& c) {
  Json body = Json::object();
  for (const auto& [name, text] : rule_table()["base"].items()) body[name] = wire_value(name, text);
  const bool required = body.contains(c.field);
  if (c.value.empty() && !required) return body;
  body[c.field] = wire_value(c.field, c.value);
  return body;
}

TEST(FieldRules, CreateFollowsEveryCaseOfTheSharedTable) {
  Service service;
  for (const auto& c : field_cases()) {
    SCOPED_TRACE(c.label);
    const Reply reply = service.post("/api/listings", body_of(c));
    EXPECT_EQ(reply.status, c.valid ? 201 : 400) << reply.body;
  }
}

TEST(FieldRules, AnImportNamesExactlyTheRowsTheTableRefuses) {
  Service service;
  const auto cases = field_cases();
  Json rows = Json::array();
  std::set<std::size_t> refused;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    rows.push_back(body_of(cases[i]));
    if (!cases[i].valid) refused.insert(i);
  }
  const Reply reply = service.post("/api/listings/import", Json{{"listings", rows}});
  ASSERT_EQ(reply.status, 400) << reply.body.substr(0, 300);
  std::set<std::size_t> named;
  const Json answer = reply.json();
  for (const Json& row : answer["rows"]) named.insert(row["row"].get<std::size_t>());
  EXPECT_EQ(named, refused);
  EXPECT_EQ(service.get("/api/listings").json().size(), 0u);
}

TEST(FieldRules, AnEditAPriceChangeAndABatchFollowTheSameCases) {
  Service service;
  const std::string listing = "/api/listings/" + service.create_listing()["id"].get<std::string>();
  for (const auto& c : field_cases()) {
    if (c.value.empty() && !rule_table()["base"].contains(c.field)) continue;  // nothing to send
    SCOPED_TRACE(c.label);
    const Json value = wire_value(c.field, c.value);
    const Reply edit = service.patch(listing, Json{{c.field, value}});
    EXPECT_EQ(edit.status, c.valid ? 200 : 400) << edit.body;
    if (c.field != "price") continue;
    const Reply change = service.patch(listing + "/price", Json{{"price", value}});
    EXPECT_EQ(change.status, c.valid ? 200 : 400) << change.body;
    const Reply batch = service.post("/api/listings/batch", Json{{"action", "price"},
                                                                 {"ids", {listing.substr(listing.rfind('/') + 1)}},
                                                                 {"price", value}});
    EXPECT_EQ(batch.status, c.valid ? 200 : 400) << batch.body;
  }
}

TEST(FieldRules, TheMessagesNameTheMemberAndItsRule) {
  Service service;
  const struct {
    Json members;
    const char* message;
  } cases[] = {
      {{{"title", std::string(81, 'x')}}, "title must be at most 80 characters"},
      {{{"price", 0}}, "price must be more than 0"},
      {{{"price", 19.999}}, "price must have at most two decimals"},
      {{{"costOfGoods", 2.005}}, "costOfGoods must have at most two decimals"},
      {{{"costOfGoods", -1}}, "costOfGoods must be a finite number >= 0"},
      {{{"internalPalletId", std::string(65, 'p')}}, "internalPalletId must be at most 64 characters"},
  };
  for (const auto& c : cases) {
    Json body = body_of({"title", "Blue enamel mug", true, ""});
    for (const auto& [name, value] : c.members.items()) body[name] = value;
    EXPECT_EQ(service.post("/api/listings", body).message(), c.message);
  }
}

// A listing stored before a rule existed: written past the parser, as an
// older version of the service would have stored it.
Listing stored_before_the_rules(Service& service) {
  NewListing old;
  old.pwid = "PW-OLD";
  old.title = std::string(90, 't');
  old.price = 0;
  return service.store().create_listing(old, service.now());
}

TEST(FieldRules, ARowFromBeforeARuleStaysReadableAndEditable) {
  Service service;
  const std::string path = "/api/listings/" + id_text(stored_before_the_rules(service).id);
  ASSERT_EQ(service.get(path).status, 200);
  // Members the request does not name are not checked again.
  const Reply edit = service.patch(path, Json{{"condition", "GOOD"}});
  ASSERT_EQ(edit.status, 200) << edit.body;
  EXPECT_EQ(edit.json()["title"], std::string(90, 't'));
  EXPECT_EQ(service.patch(path + "/price", Json{{"price", 12.5}}).status, 200);
  EXPECT_EQ(service.patch(path, Json{{"title", "Short enough now"}}).status, 200);
}

TEST(FieldRules, CrossListingRefusesToCopyWhatBreaksARule) {
  Service service;
  const std::string path = "/api/listings/" + id_text(stored_before_the_rules(service).id);
  const std::string before = store_snapshot(service);
  const Reply reply = service.post(path + "/cross-list", Json{{"marketplaces", {"MERCARI"}}});
  EXPECT_EQ(reply.status, 409);
  EXPECT_EQ(reply.message(), "The listing cannot be cross-listed as it is: title must be at most 80 characters");
  EXPECT_EQ(store_snapshot(service), before);
}

TEST(FieldRules, ABatchPercentageMayNotTakeAPriceToNothing) {
  Service service;
  const Json cheap = service.create_listing({{"price", 0.04}});
  const Json fine = service.create_listing({{"price", 10}});
  const Reply reply = service.post("/api/listings/batch",
                                   Json{{"action", "price"}, {"ids", {cheap["id"], fine["id"]}}, {"percent", -90}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  const Json results = reply.json()["results"];
  EXPECT_EQ(results[0]["status"], 409);
  EXPECT_EQ(results[0]["message"], "The new price would be 0.00, and a price must be more than 0");
  EXPECT_EQ(results[1]["status"], 200);
  EXPECT_EQ(results[1]["listing"]["price"], 1);
  EXPECT_EQ(service.get("/api/listings/" + cheap["id"].get<std::string>()).json()["price"], 0.04);
}

TEST(CostOfGoods, IsSetChangedRemovedAndCopiedWithTheItem) {
  Service service;
  const Json listing = service.create_listing({{"costOfGoods", 4.25}});
  EXPECT_EQ(listing["costOfGoods"], 4.25);
  const std::string path = "/api/listings/" + listing["id"].get<std::string>();
  const Reply changed = service.patch(path, Json{{"costOfGoods", 5}});
  ASSERT_EQ(changed.status, 200) << changed.body;
  EXPECT_EQ(changed.json()["costOfGoods"], 5);
  EXPECT_EQ(service.get(path + "/history").json().back()["detail"], "costOfGoods");
  const Reply copies = service.post(path + "/cross-list", Json{{"marketplaces", {"MERCARI"}}});
  ASSERT_EQ(copies.status, 201) << copies.body;
  EXPECT_EQ(copies.json()[0]["costOfGoods"], 5);
  const Reply removed = service.patch(path, Json{{"costOfGoods", nullptr}});
  ASSERT_EQ(removed.status, 200) << removed.body;
  EXPECT_FALSE(removed.json().contains("costOfGoods"));
  EXPECT_FALSE(service.create_listing().contains("costOfGoods"));
}

}  // namespace
}  // namespace pw::test
