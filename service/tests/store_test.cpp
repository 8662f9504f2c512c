// The store below the HTTP layer: schema migrations, the demo data set, time
// stamps, and the command line.
#include <random>
#include <set>

#include "cli.h"
#include "seed/demo_seed.h"
#include "records/errors.h"
#include "store/sqlite/migrations.h"
#include "support.h"

namespace pw::test {
namespace {

int user_version(sqlite::Connection& db) {
  auto q = db.prepare("PRAGMA user_version");
  return q.step() ? static_cast<int>(q.int64(0)) : -1;
}

TEST(Migrations, ANewStoreGetsEveryMigrationOnce) {
  TempDir dir;
  const std::string path = dir.path() + "/listings.db";
  { SqliteStore store(path); }
  {
    SqliteStore again(path);  // opening again applies nothing twice
    EXPECT_EQ(again.integrity_check(), "ok");
  }
  sqlite::Connection db(path);
  EXPECT_EQ(user_version(db), static_cast<int>(migration_files().size()));
  auto mode = db.prepare("PRAGMA journal_mode");
  ASSERT_TRUE(mode.step());
  EXPECT_EQ(mode.text(0), "wal");
}

TEST(Migrations, AppliesOnlyTheMissingOnesInOrder) {
  sqlite::Connection db(":memory:");
  const std::vector<Migration> first = {{1, "001_a.sql", "CREATE TABLE a (x);"}};
  const std::vector<Migration> both = {{1, "001_a.sql", "CREATE TABLE a (x);"},
                                       {2, "002_b.sql", "INSERT INTO a VALUES (1); INSERT INTO a VALUES (2);"}};
  migrate(db, first);
  EXPECT_EQ(user_version(db), 1);
  migrate(db, both);
  migrate(db, both);
  EXPECT_EQ(user_version(db), 2);
  auto count = db.prepare("SELECT count(*) FROM a");
  ASSERT_TRUE(count.step());
  EXPECT_EQ(count.int64(0), 2);
}

TEST(Migrations, AFailingMigrationLeavesTheStoreAsItWas) {
  sqlite::Connection db(":memory:");
  const std::vector<Migration> broken = {{1, "001_a.sql", "CREATE TABLE a (x);"},
                                         {2, "002_b.sql", "CREATE TABLE b (y); INSERT INTO nowhere VALUES (1);"}};
  EXPECT_THROW(migrate(db, broken), sqlite::Error);
  EXPECT_EQ(user_version(db), 1);
  auto tables = db.prepare("SELECT count(*) FROM sqlite_master WHERE name = 'b'");
  ASSERT_TRUE(tables.step());
  EXPECT_EQ(tables.int64(0), 0);
}

TEST(Migrations, RefusesAStoreFromANewerProgram) {
  TempDir dir;
  const std::string path = dir.path() + "/listings.db";
  {
    sqlite::Connection db(path);
    db.execute("PRAGMA user_version = 999");
  }
  try {
    SqliteStore store(path);
    FAIL() << "opened a store of schema 999";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("newer version"), std::string::npos) << e.what();
  }
}

TEST(Migrations, NumbersMustRunWithoutGaps) {
  sqlite::Connection db(":memory:");
  EXPECT_THROW(migrate(db, {{1, "001_a.sql", "SELECT 1;"}, {3, "003_c.sql", "SELECT 1;"}}), std::logic_error);
}

// The statistics read running totals that triggers keep; after any mix of
// changes they must equal a count over the listings themselves.
TEST(StatisticsTotals, MatchARecountAfterEveryKindOfChange) {
  TempDir dir;
  const std::string path = dir.path() + "/listings.db";
  SqliteStore store(path, 2);
  std::mt19937 random(7);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::vector<std::int64_t> ids;
  Millis now = kDefaultNow - 40 * kMillisPerDay;
  // One transaction, or every step would wait for its own sync to disk.
  store.in_one_transaction([&] {
    for (int step = 0; step < 1500; ++step) {
      now += 37 * 60'000;
      const int what = ids.empty() ? 0 : pick(9);
      const std::int64_t id = ids.empty() ? 0 : ids[static_cast<std::size_t>(pick(static_cast<int>(ids.size())))];
      try {
        switch (what) {
          case 0:
          case 1: {
            NewListing l;
            l.pwid = "PWID" + std::to_string(step);
            l.title = "Item " + std::to_string(step);
            l.marketplace = static_cast<Marketplace>(pick(7));
            l.condition = static_cast<ItemCondition>(pick(7));
            l.price = pick(50000) / 100.0 + 0.1;
            ids.push_back(store.create_listing(l, now).id);
            break;
          }
          case 2:
            store.apply(id, ListingAction::Publish, now);
            break;
          case 3:
            store.apply(id, ListingAction::MarkSold, now, Sale{pick(40000) / 100.0 + 0.2, std::nullopt});
            break;
          case 4:
            store.apply(id, pick(2) ? ListingAction::End : ListingAction::Relist, now);
            break;
          case 5:
            store.change_price(id, PriceChange{pick(30000) / 100.0, std::nullopt}, now);
            break;
          case 6: {
            ListingChanges c;
            c.marketplace = static_cast<Marketplace>(pick(7));
            c.condition = static_cast<ItemCondition>(pick(7));
            store.update_listing(id, c, now);
            break;
          }
          case 7:
            store.delete_listing(id, now);
            std::erase(ids, id);
            break;
          default:
            store.apply(id, ListingAction::Publish, now);
            store.apply(id, ListingAction::MarkSold, now, Sale{12.34, std::string("buyer")});
        }
      } catch (const RequestError&) {
        // A move the listing's status does not allow; the totals must not notice.
      }
    }
  });

  sqlite::Connection db(path);
  const auto rows = [&](const char* sql) {
    std::vector<std::string> out;
    auto q = db.prepare(sql);
    while (q.step()) out.push_back(q.text(0));
    return out;
  };
  EXPECT_EQ(rows("SELECT status || marketplace || condition || ':' || listings || ':' || price_micros "
                 "FROM listing_totals ORDER BY 1"),
            rows("SELECT status || marketplace || condition || ':' || count(*) || ':' || "
                 "sum(CAST(round(price * 1e6) AS INTEGER)) FROM listings GROUP BY status, marketplace, condition "
                 "ORDER BY 1"));
  EXPECT_EQ(rows("SELECT day || marketplace || ':' || sales || ':' || revenue_micros || ':' || selling_millis "
                 "FROM daily_sales ORDER BY 1"),
            rows("SELECT (sold_at / 86400000) || marketplace || ':' || count(*) || ':' || "
                 "sum(CAST(round(sold_price * 1e6) AS INTEGER)) || ':' || sum(sold_at - first_published_at) "
                 "FROM listings WHERE sold_at IS NOT NULL GROUP BY sold_at / 86400000, marketplace ORDER BY 1"));
  EXPECT_GT(rows("SELECT 1 FROM daily_sales").size(), 10u);
}

Json all_listings(Store& store) {
  Json list = Json::array();
  for (const auto& l : store.listings({})) list.push_back(to_json(l));
  return list;
}

TEST(DemoSeed, IsDeterministicAndRealistic) {
  TestStore first;
  TestStore second;
  ASSERT_TRUE(seed_demo(*first, kDefaultNow));
  ASSERT_TRUE(seed_demo(*second, kDefaultNow));
  const Json listings = all_listings(*first);
  EXPECT_EQ(listings, all_listings(*second));
  EXPECT_EQ(listings.size(), static_cast<std::size_t>(kDemoListings));

  std::set<std::string> statuses, marketplaces, references;
  const std::map<std::string, std::string> domains = {
      {"EBAY", "https://www.ebay.com/"},         {"AMAZON", "https://www.amazon.com/"},
      {"WHATNOT", "https://www.whatnot.com/"},   {"MERCARI", "https://www.mercari.com/"},
      {"FACEBOOK", "https://www.facebook.com/"}, {"SHOPIFY", "https://parcelwise-outlet.myshopify.com/"}};
  for (const auto& l : listings) {
    statuses.insert(l["status"]);
    marketplaces.insert(l["marketplace"]);
    references.insert(l["listingId"]);
    EXPECT_LE(l["createdAt"].get<std::string>(), l["updatedAt"].get<std::string>());
    EXPECT_LE(l["updatedAt"].get<std::string>(), iso_timestamp(kDefaultNow));
    EXPECT_GE(l["createdAt"].get<std::string>(), iso_timestamp(day_start(kDefaultNow) - 90 * kMillisPerDay));
    if (l.contains("externalUrl")) {
      const std::string url = l["externalUrl"];
      EXPECT_EQ(url.rfind(domains.at(l["marketplace"]), 0), 0u) << url;
    }
    EXPECT_EQ(l.contains("externalUrl"), l["status"] != "DRAFT" && l["marketplace"] != "OTHER") << l.dump();
    EXPECT_EQ(l["status"] == "SOLD", l.contains("soldPrice"));
  }
  EXPECT_EQ(statuses.size(), 5u);
  EXPECT_EQ(marketplaces.size(), 7u);
  EXPECT_EQ(references.size(), listings.size());

  // Sales on most days of the last 90, so the revenue chart has data.
  int days_with_sales = 0;
  for (const auto& day : first->revenue(90, kDefaultNow)) days_with_sales += day.revenue > 0;
  EXPECT_GT(days_with_sales, 60);

  const auto templates = first->templates(std::nullopt);
  std::set<Marketplace> template_marketplaces;
  for (const auto& t : templates) {
    template_marketplaces.insert(t.marketplace);
    EXPECT_NE(t.title_template.find("{{brand}} {{model}}"), std::string::npos) << t.title_template;
  }
  EXPECT_GE(templates.size(), 4u);
  EXPECT_GE(template_marketplaces.size(), 4u);
}

TEST(DemoSeed, LeavesAStoreWithDataAlone) {
  Service service;
  service.create_template();
  EXPECT_FALSE(seed_demo(service.store(), kDefaultNow));
  EXPECT_EQ(service.get("/api/listings").json(), Json::array());
}

TEST(TimeText, IsoStampsAndDaysInUtc) {
  const struct {
    Millis at;
    const char* stamp;
    const char* day;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000Z", "1970-01-01"},
      {kDefaultNow, "2026-02-09T14:03:11.512Z", "2026-02-09"},
      {millis_from_civil(2024, 2, 29) + kMillisPerDay - 1, "2024-02-29T23:59:59.999Z", "2024-02-29"},
      {millis_from_civil(2000, 3, 1), "2000-03-01T00:00:00.000Z", "2000-03-01"},
      {-1, "1969-12-31T23:59:59.999Z", "1969-12-31"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(iso_timestamp(c.at), c.stamp);
    EXPECT_EQ(iso_day(c.at), c.day);
  }
  EXPECT_EQ(compact_day(kDefaultNow), "20260209");
  EXPECT_EQ(day_start(kDefaultNow), millis_from_civil(2026, 2, 9));
}

TEST(CommandLine, ReadsTheOptionsAndRefusesMistakes) {
  const CommandLine cl = parse_command_line({"--port", "0", "--db", ":memory:", "--dist", "/tmp/dist", "--seed", "demo",
                                             "--allow-origin", "http://localhost:5177"});
  EXPECT_EQ(cl.server.port, 0);
  EXPECT_EQ(cl.server.host, "127.0.0.1");
  EXPECT_EQ(cl.db, ":memory:");
  EXPECT_EQ(cl.server.dist_dir, "/tmp/dist");
  EXPECT_TRUE(cl.seed_demo);
  EXPECT_EQ(cl.server.extra_origins, std::vector<std::string>{"http://localhost:5177"});

  const std::vector<std::vector<std::string>> mistakes = {
      {"--port"}, {"--port", "65536"},     {"--port", "80x"},  {"--seed", "lots"}, {"--frobnicate", "1"},
      {"stray"},  {"--allow-origin", "*"}, {"--threads", "0"},
  };
  for (const auto& args : mistakes) {
    EXPECT_THROW(parse_command_line(args), std::invalid_argument) << args[0];
  }
}

TEST(CommandLine, TheDefaultStoreLivesInTheXdgDataFolder) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  const std::string restore = saved ? saved : "";
  setenv("XDG_DATA_HOME", "/srv/data", 1);
  EXPECT_EQ(default_database_path(), "/srv/data/parcelwise/listings.db");
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/root", 1);
  EXPECT_EQ(default_database_path(), std::string(std::getenv("HOME")) + "/.local/share/parcelwise/listings.db");
  if (saved) {
    setenv("XDG_DATA_HOME", restore.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace
}  // namespace pw::test
