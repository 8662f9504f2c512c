// What only the PostgreSQL store has: its migrations on a database server,
// and several service instances (each with its own pool of connections) on
// one database at once. Runs in the PostgreSQL suite only.
#include <barrier>
#include <mutex>
#include <random>
#include <regex>
#include <set>

#include "http/api.h"
#include "pg_cluster.h"
#include "records/errors.h"
#include "store/postgres/migrations.h"
#include "store/postgres/pg.h"
#include "store/open_store.h"
#include "store/postgres/postgres_store.h"
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>

#include "support.h"

namespace pw::test {
namespace {

// A database of its own, without the schema, dropped at the end.
class EmptyDatabase {
 public:
  EmptyDatabase() : name_(pg_cluster::create_database(cluster_folder(), "template0")) {}
  ~EmptyDatabase() { pg_cluster::drop_database(cluster_folder(), name_); }
  std::string uri() const { return pg_cluster::uri(cluster_folder(), name_); }

 private:
  std::string name_;
};

std::int64_t scalar(const std::string& uri, const std::string& sql) {
  pg::Connection db(uri);
  return db.query(sql).int64(0, 0);
}

TEST(PostgresMigrations, InstancesStartingAtOnceApplyEachMigrationOnce) {
  EmptyDatabase db;
  std::barrier start(3);
  std::vector<std::thread> instances;
  std::atomic<int> failures{0};
  for (int i = 0; i < 3; ++i) {
    instances.emplace_back([&] {
      start.arrive_and_wait();
      try {
        PostgresStore store(db.uri(), 1);
      } catch (const std::exception& e) {
        ++failures;
        ADD_FAILURE() << e.what();
      }
    });
  }
  for (auto& t : instances) t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(scalar(db.uri(), "SELECT version FROM pw_schema"),
            static_cast<std::int64_t>(postgres::migration_files().size()));
  PostgresStore again(db.uri(), 1);  // opening again applies nothing twice
  EXPECT_EQ(again.integrity_check(), "ok");
  EXPECT_TRUE(again.empty());
}

TEST(PostgresMigrations, AppliesOnlyTheMissingOnesAndAFailingOneLeavesNoTrace) {
  EmptyDatabase db;
  pg::Connection connection(db.uri());
  const std::vector<postgres::Migration> first = {{1, "001_a.sql", "CREATE TABLE a (x integer);"}};
  const std::vector<postgres::Migration> both = {
      {1, "001_a.sql", "CREATE TABLE a (x integer);"},
      {2, "002_b.sql", "INSERT INTO a VALUES (1); INSERT INTO a VALUES (2);"}};
  postgres::migrate(connection, first);
  postgres::migrate(connection, both);
  postgres::migrate(connection, both);
  EXPECT_EQ(scalar(db.uri(), "SELECT version FROM pw_schema"), 2);
  EXPECT_EQ(scalar(db.uri(), "SELECT count(*) FROM a"), 2);

  const std::vector<postgres::Migration> broken = {
      both[0], both[1], {3, "003_c.sql", "CREATE TABLE c (y integer); INSERT INTO nowhere VALUES (1);"}};
  EXPECT_THROW(postgres::migrate(connection, broken), pg::Error);
  EXPECT_EQ(scalar(db.uri(), "SELECT version FROM pw_schema"), 2);
  EXPECT_EQ(scalar(db.uri(), "SELECT count(*) FROM pg_tables WHERE tablename = 'c'"), 0);
  EXPECT_THROW(postgres::migrate(connection, {both[0], {3, "003_c.sql", "SELECT 1;"}}), std::logic_error);
}

TEST(PostgresMigrations, RefusesADatabaseFromANewerProgram) {
  EmptyDatabase db;
  { PostgresStore store(db.uri(), 1); }
  pg::Connection(db.uri()).execute("UPDATE pw_schema SET version = 999");
  try {
    PostgresStore store(db.uri(), 1);
    FAIL() << "opened a database of schema 999";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("newer version"), std::string::npos) << e.what();
  }
}

// A listing from before history was kept starts with an empty one.
TEST(PostgresMigrations, ListingsFromBeforeTheUpgradeStartWithEmptyHistory) {
  EmptyDatabase db;
  {
    pg::Connection connection(db.uri());
    const auto& all = postgres::migration_files();
    postgres::migrate(connection, std::vector<postgres::Migration>(all.begin(), all.begin() + 2));
    connection.execute(
        "INSERT INTO listings (listing_id, pwid, marketplace, title, price, condition, status, format, created_at, "
        "updated_at) VALUES ('LS-20250101-0001', 'PWID-OLD', 'EBAY', 'Old', 5, 'NEW', 'DRAFT', 'FIXED_PRICE', "
        "1735732800000, 1735732800000)");
  }
  PostgresStore store(db.uri(), 1);
  Api api(store, [] { return kDefaultNow; });
  EXPECT_EQ(api.handle({"GET", "/listings/1/history", {}, ""}).serialised(), "[]");
  ASSERT_EQ(api.handle({"POST", "/listings/1/publish", {}, ""}).status, 200);
  EXPECT_EQ(api.handle({"GET", "/listings/1/history", {}, ""}).serialised(),
            R"([{"at":"2026-02-09T14:03:11.512Z","event":"PUBLISHED"}])");
  EXPECT_FALSE(api.handle({"GET", "/listings/1", {}, ""}).body.contains("description"));
  EXPECT_EQ(store.integrity_check(), "ok");
}

// A database that fails underneath: the caller gets a plain 500, the
// server's words go to the log only.
TEST(PostgresStore, FailuresAnswer500WithoutDetails) {
  const struct {
    const char* sabotage;
    const char* path;
    const char* detail;
  } cases[] = {
      {"DROP TABLE listing_totals", "/stats", "does not exist"},
      {"UPDATE listings SET marketplace = 'EBAY2'", "/listings", "EBAY2"},
      {"DROP TABLE templates", "/templates", "does not exist"},
      {"DROP TABLE daily_sales", "/stats/revenue", "does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sabotage);
    TestStore store;
    Api api(*store, [] { return kDefaultNow; });
    const std::string body =
        R"({"pwid":"P1","marketplace":"EBAY","title":"Kept","price":5,"condition":"NEW"})";
    ASSERT_EQ(api.handle({"POST", "/listings", {}, body}).status, 201);
    store->in_one_transaction([] {});  // the pool's connections have seen the tables
    pg::Connection(store.db()).execute(c.sabotage);
    testing::internal::CaptureStderr();
    const ApiResponse response = api.handle({"GET", c.path, {}, ""});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.serialised(), R"({"message":"Internal error"})");
    EXPECT_NE(log.find(c.detail), std::string::npos) << log;
  }
}

// The server ends every connection of the service, as a restart or a
// failover would: the next requests, reads and writes, succeed on new ones.
TEST(PostgresStore, ConnectionsTheServerEndedAreReplacedUnnoticed) {
  TempDir dir;
  ServiceOptions options;
  options.db_path = dir.path() + "/restarted";
  Service service(options);
  const std::string id = service.create_listing()["id"];
  // Several requests at once, so that the pool holds several connections.
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i) readers.emplace_back([&] { EXPECT_EQ(service.get("/api/stats").status, 200); });
  for (auto& t : readers) t.join();

  pg::Connection admin(database_for(*options.db_path));
  const auto end_every_connection = [&] {
    EXPECT_GE(admin.query("SELECT count(*) FILTER (WHERE pg_terminate_backend(pid, 5000)) FROM pg_stat_activity "
                          "WHERE datname = current_database() AND pid <> pg_backend_pid()")
                  .int64(0, 0),
              1);
  };
  end_every_connection();
  EXPECT_EQ(service.get("/api/listings").status, 200);
  end_every_connection();
  EXPECT_EQ(service.get("/api/listings/" + id + "/history").status, 200);  // a snapshot read
  end_every_connection();
  EXPECT_EQ(service.post("/api/listings/" + id + "/publish").status, 200);
  end_every_connection();
  const Reply batch = service.post("/api/listings/batch", {{"action", "end"}, {"ids", {id}}});
  EXPECT_EQ(batch.status, 200) << batch.body;
  EXPECT_EQ(service.get("/api/listings/" + id).json()["status"], "ENDED");
}

// One transaction that writes thousands of listings (an import) changes the
// running totals and the day's reference counter once each, at its end: a
// change per listing would leave every version of those few rows behind
// until the transaction ended, dozens of pages that each later write and
// every statistic walked through.
TEST(PostgresStore, ATransactionOfManyWritesLeavesTheTotalsCompact) {
  TestStore store;
  Api api(*store, [] { return kDefaultNow; });
  Json rows = Json::array();
  for (int i = 0; i < 3000; ++i) {
    rows.push_back({{"pwid", "IMP-" + std::to_string(i)},
                    {"marketplace", i % 2 ? "EBAY" : "AMAZON"},
                    {"title", "Imported"},
                    {"price", 5 + i % 7},
                    {"condition", "NEW"}});
  }
  ASSERT_EQ(api.handle({"POST", "/listings/import", {}, Json{{"listings", rows}}.dump()}).status, 201);

  EXPECT_EQ(store.scalar("SELECT pg_relation_size('listing_totals') / 8192"), 1);
  EXPECT_EQ(store.scalar("SELECT pg_relation_size('listing_reference_days') / 8192"), 1);
  EXPECT_EQ(store.scalar("SELECT (SELECT count(*) FROM listing_totals_changes) + "
                         "(SELECT count(*) FROM daily_sales_changes) + (SELECT count(*) FROM running_totals_folds)"),
            0);
  EXPECT_EQ(store.integrity_check(), "ok");
  EXPECT_EQ(api.handle({"GET", "/stats", {}, ""}).body["totalListings"], 3000);
  const std::string one = R"({"pwid":"NEXT","marketplace":"EBAY","title":"Next","price":5,"condition":"NEW"})";
  EXPECT_EQ(api.handle({"POST", "/listings", {}, one}).body["listingId"], "LS-20260209-3001");
}

// Reference numbers taken inside a savepoint that rolled back are handed
// out again: the day's numbers stay gapless.
TEST(PostgresStore, ASavepointRolledBackGivesItsReferenceNumbersBack) {
  TestStore store;
  NewListing draft;
  draft.pwid = "P1";
  draft.title = "Lamp";
  draft.price = 5;
  std::vector<std::string> kept;
  store->in_one_transaction([&] {
    kept.push_back(store->create_listing(draft, kDefaultNow).listing_id);
    EXPECT_THROW(store->in_savepoint([&] {
      store->create_listing(draft, kDefaultNow);
      store->create_listing(draft, kDefaultNow);
      throw std::runtime_error("undone");
    }),
                 std::runtime_error);
    kept.push_back(store->create_listing(draft, kDefaultNow).listing_id);
  });
  kept.push_back(store->create_listing(draft, kDefaultNow).listing_id);
  EXPECT_EQ(kept, (std::vector<std::string>{"LS-20260209-0001", "LS-20260209-0002", "LS-20260209-0003"}));
  EXPECT_EQ(store.integrity_check(), "ok");
}

// The same requests, chosen at random, to an SQLite store and a PostgreSQL
// one: every answer is the same to the byte, statistics included.
TEST(PostgresStore, AnswersAsTheSqliteStoreDoesToTheSameRequests) {
  Millis now = kDefaultNow - 20 * kMillisPerDay;
  SqliteStore sqlite(":memory:");
  TestStore postgres;
  Api on_sqlite(sqlite, [&] { return now; });
  Api on_postgres(*postgres, [&] { return now; });

  std::mt19937 random(20261215);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::vector<std::string> marketplaces = {"EBAY",     "AMAZON",  "WHATNOT", "MERCARI",
                                                 "FACEBOOK", "SHOPIFY", "OTHER"};
  const std::vector<std::string> conditions = {"NEW", "OPEN_BOX", "LIKE_NEW", "VERY_GOOD", "GOOD", "ACCEPTABLE",
                                               "FOR_PARTS"};
  const std::vector<std::string> titles = {"Plain", "Ünïcødé ✓ 📦", std::string("nul\0inside", 10), "it's \"quoted\"",
                                           ""};
  const std::vector<double> prices = {19.99, 0.1, 1.005, 0, 1234567.891, 1e12, 57.5, 0.004};
  int next_id = 0;  // ids are handed out alike by both stores
  int changes = 0;  // requests that changed something
  const auto any_id = [&] { return std::to_string(1 + pick(next_id + 2)); };

  for (int step = 0; step < 400; ++step) {
    now += pick(3) * 3'600'000 + pick(60'000);
    ApiRequest request;
    switch (pick(16)) {
      case 0:
      case 1:
      case 2:
        request = {"POST", "/listings", {},
                   Json{{"pwid", "ITEM" + std::to_string(pick(12))},
                        {"marketplace", marketplaces[static_cast<std::size_t>(pick(7))]},
                        {"title", titles[static_cast<std::size_t>(pick(5))]},
                        {"price", prices[static_cast<std::size_t>(pick(8))]},
                        {"condition", conditions[static_cast<std::size_t>(pick(7))]}}
                       .dump()};
        break;
      case 3:
      case 4: {
        static const char* const actions[] = {"publish", "end", "relist", "publish"};
        request = {"POST", "/listings/" + any_id() + "/" + actions[pick(4)], {}, ""};
        break;
      }
      case 5:
        request = {"POST", "/listings/" + any_id() + "/sold", {},
                   Json{{"soldPrice", prices[static_cast<std::size_t>(pick(8))]}, {"soldTo", "buyer"}}.dump()};
        break;
      case 6:
        request = {"PATCH", "/listings/" + any_id() + "/price", {},
                   Json{{"price", prices[static_cast<std::size_t>(pick(8))]}}.dump()};
        break;
      case 7:
        request = {"PATCH", "/listings/" + any_id(), {},
                   Json{{"condition", conditions[static_cast<std::size_t>(pick(7))]},
                        {"title", titles[static_cast<std::size_t>(pick(5))]}}
                       .dump()};
        break;
      case 8:
        request = {"POST", "/listings/" + any_id() + "/cross-list", {},
                   Json{{"marketplaces", {marketplaces[static_cast<std::size_t>(pick(7))]}}}.dump()};
        break;
      case 9:
        request = {"POST", "/listings/batch", {},
                   Json{{"action", "price"}, {"ids", {any_id(), any_id()}}, {"percent", -15.5}}.dump()};
        break;
      case 10:
        request = {"PUT", "/settings", {},
                   Json{{"notifications",
                         {{"newSale", true},
                          {"priceChange", true},
                          {"lowStock", false},
                          {"dailyReport", true},
                          {"weeklyReport", true}}},
                        {"automation",
                         {{"autoRelist", false},
                          {"autoPriceReduction", false},
                          {"crossPost", false},
                          {"inventorySync", pick(2) == 0}}}}
                       .dump()};
        break;
      case 11:
        request = {pick(4) ? "GET" : "DELETE", "/listings/" + any_id(), {}, ""};
        break;
      case 12:
        request = {"GET", "/listings/" + any_id() + "/history", {}, ""};
        break;
      case 13:
        request = {"POST", "/templates", {},
                   Json{{"name", titles[static_cast<std::size_t>(pick(5))] + "x"},
                        {"marketplace", marketplaces[static_cast<std::size_t>(pick(7))]},
                        {"titleTemplate", "{{brand}} {{model}}"},
                        {"descriptionTemplate", titles[static_cast<std::size_t>(pick(5))]},
                        {"defaultShippingPrice", prices[static_cast<std::size_t>(pick(8))]}}
                       .dump()};
        break;
      case 14: {
        const std::string id = std::to_string(1 + pick(8));
        const int what = pick(5);
        if (what == 0) request = {"POST", "/templates/" + id + "/toggle-active", {}, ""};
        if (what == 1) request = {"PATCH", "/templates/" + id, {}, Json{{"categoryName", "Audio"}}.dump()};
        if (what == 2) request = {"DELETE", "/templates/" + id, {}, ""};
        if (what == 3) {
          request = {"GET", "/templates/marketplace/" + marketplaces[static_cast<std::size_t>(pick(7))], {}, ""};
        }
        if (what == 4) request = {"GET", "/templates", {}, ""};
        break;
      }
      default: {
        static const char* const reads[] = {"/stats", "/stats/marketplaces", "/stats/status", "/stats/sell-through",
                                            "/stats/revenue", "/listings"};
        request = {"GET", reads[pick(6)], {}, ""};
        if (request.path == "/stats/revenue") request.query = {{"days", "30"}};
        if (request.path == "/listings" && pick(2)) request.query = {{"pwid", "ITEM3"}, {"limit", "2"}};
      }
    }
    const ApiResponse expected = on_sqlite.handle(request);
    const ApiResponse answered = on_postgres.handle(request);
    ASSERT_EQ(answered.status, expected.status) << "step " << step << ": " << request.method << " " << request.path
                                                << " " << request.body << "\n" << answered.serialised();
    ASSERT_EQ(answered.serialised(), expected.serialised())
        << "step " << step << ": " << request.method << " " << request.path << " " << request.body;
    if (request.method != "GET" && expected.status < 300) ++changes;
    if (expected.status == 201 && request.path != "/templates") {
      const Json created = Json::parse(expected.serialised());
      next_id += created.is_array() ? static_cast<int>(created.size()) : 1;
    }
  }
  // A walk of mostly refusals would compare little.
  EXPECT_GT(changes, 150);
  EXPECT_EQ(postgres.integrity_check(), "ok");
  std::printf("%d of 400 requests changed the stores\n", changes);
}

// Two service instances on one database, each with its own connections.
struct TwoInstances {
  TempDir dir;
  ServiceOptions options = [this] {
    ServiceOptions o;
    o.db_path = dir.path() + "/shared";
    return o;
  }();
  Service first{options};
  Service second{options};
  Service& operator[](int i) { return i == 0 ? first : second; }
};

TEST(MultiInstance, ConcurrentCreatesGetUniqueIdsAndReferences) {
  TwoInstances services;
  constexpr int kThreads = 4;
  constexpr int kEach = 40;
  std::vector<std::vector<Json>> created(kThreads);
  std::barrier start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      Service& service = services[t % 2];
      start.arrive_and_wait();
      if (t == 0) {
        // Imports take their numbers in one transaction each, between the
        // single creates of the others.
        for (int i = 0; i < kEach; i += 8) {
          Json rows = Json::array();
          for (int j = i; j < i + 8; ++j) {
            rows.push_back({{"pwid", "T0-" + std::to_string(j)},
                            {"marketplace", "EBAY"},
                            {"title", "Imported"},
                            {"price", 10},
                            {"condition", "NEW"}});
          }
          const Reply reply = service.post("/api/listings/import", Json{{"listings", rows}});
          ASSERT_EQ(reply.status, 201) << reply.body;
          const Json answer = reply.json();
          for (const auto& l : answer["listings"]) created[0].push_back(l);
        }
        return;
      }
      for (int i = 0; i < kEach; ++i) {
        const Json body = {{"pwid", "T" + std::to_string(t) + "-" + std::to_string(i)},
                           {"marketplace", "EBAY"},
                           {"title", "Concurrent"},
                           {"price", 10},
                           {"condition", "NEW"}};
        const Reply reply = service.post("/api/listings", body);
        ASSERT_EQ(reply.status, 201) << reply.body;
        created[static_cast<std::size_t>(t)].push_back(reply.json());
      }
    });
  }
  for (auto& t : threads) t.join();

  std::set<std::string> ids;
  std::set<int> sequences;
  const std::regex reference(R"(LS-20260209-(\d{4,}))");
  for (const auto& list : created) {
    for (const auto& l : list) {
      ids.insert(l["id"].get<std::string>());
      std::smatch m;
      const std::string text = l["listingId"];
      ASSERT_TRUE(std::regex_match(text, m, reference)) << text;
      sequences.insert(std::stoi(m[1]));
    }
  }
  constexpr int kAll = kThreads * kEach;
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kAll));
  // Unique, and no number skipped: nothing was rolled back.
  ASSERT_EQ(sequences.size(), static_cast<std::size_t>(kAll));
  EXPECT_EQ(*sequences.begin(), 1);
  EXPECT_EQ(*sequences.rbegin(), kAll);
  // Each instance sees every listing.
  EXPECT_EQ(services.first.get("/api/listings").json().size(), static_cast<std::size_t>(kAll));
  EXPECT_EQ(services.second.get("/api/stats").json()["totalListings"], kAll);
}

// An instance answers its last overview again only while nothing changed:
// a change through the other instance, even one the running totals do not
// see (a new title), and the next day each give fresh figures.
TEST(MultiInstance, TheOverviewFollowsChangesThroughTheOtherInstance) {
  TestStore store;
  PostgresStore other(store.db(), 1);
  Millis now = kDefaultNow;
  Api reader(*store, [&] { return now; });
  Api writer(other, [&] { return now; });
  const auto overview = [&] { return reader.handle({"GET", "/stats", {}, ""}).body; };
  const ApiResponse created = writer.handle(
      {"POST", "/listings", {}, R"({"pwid":"P1","marketplace":"EBAY","title":"Lamp","price":5,"condition":"NEW"})"});
  ASSERT_EQ(created.status, 201);
  const std::string path = "/listings/" + created.body["id"].get<std::string>();
  EXPECT_EQ(overview()["recentListings"][0]["title"], "Lamp");
  EXPECT_EQ(overview()["listingsCreatedToday"], 1);

  ASSERT_EQ(writer.handle({"PATCH", path, {}, R"({"title":"Brass lamp"})"}).status, 200);
  EXPECT_EQ(overview()["recentListings"][0]["title"], "Brass lamp");
  ASSERT_EQ(writer.handle({"POST", path + "/publish", {}, ""}).status, 200);
  EXPECT_EQ(overview()["totalActive"], 1);
  now += kMillisPerDay;
  EXPECT_EQ(overview()["listingsCreatedToday"], 0);
  ASSERT_EQ(writer.handle({"DELETE", path, {}, ""}).status, 200);
  EXPECT_EQ(overview()["totalListings"], 0);
}

// Two buyers of one item, each through another instance, with inventory
// sync on: one sale, one 409, every round.
TEST(MultiInstance, RacingSalesOfOneItemThroughTwoInstances) {
  TwoInstances services;
  Json settings = services.first.get("/api/settings").json();
  settings["automation"]["inventorySync"] = true;
  ASSERT_EQ(services.first.put("/api/settings", settings).status, 200);
  constexpr int kRounds = 15;
  for (int round = 0; round < kRounds; ++round) {
    const std::string pwid = "RACE-" + std::to_string(round);
    const std::string a = services.first.listing_through({"publish"}, {{"pwid", pwid}})["id"];
    const std::string b =
        services.second.listing_through({"publish"}, {{"pwid", pwid}, {"marketplace", "AMAZON"}})["id"];
    std::barrier start(2);
    int statuses[2] = {0, 0};
    const auto sell = [&](int who, const std::string& id) {
      start.arrive_and_wait();
      statuses[who] = services[who].post("/api/listings/" + id + "/sold", Json{{"soldPrice", 10 + who}}).status;
    };
    std::thread first(sell, 0, a);
    std::thread second(sell, 1, b);
    first.join();
    second.join();
    EXPECT_EQ(std::set<int>({statuses[0], statuses[1]}), std::set<int>({200, 409})) << "round " << round;
    int sold = 0;
    for (const auto& l : services.second.get("/api/listings?pwid=" + pwid).json()) sold += l["status"] == "SOLD";
    EXPECT_EQ(sold, 1) << "round " << round;
  }
  EXPECT_EQ(services.first.get("/api/stats").json()["totalSold"], kRounds);
  EXPECT_EQ(services.first.integrity_check(), "ok");
}

// Every kind of change from two instances at once, on shared items: the
// running totals behind the statistics still equal a recount.
TEST(MultiInstance, StatisticsStayExactUnderConcurrentChanges) {
  TempDir dir;
  const std::string db = database_for(dir.path() + "/shared");
  PostgresStore stores[2] = {PostgresStore(db, 3), PostgresStore(db, 3)};
  NewListing base;
  base.title = "Shared";
  std::vector<std::int64_t> ids;
  for (int i = 0; i < 40; ++i) {
    base.pwid = "ITEM" + std::to_string(i % 10);
    base.marketplace = static_cast<Marketplace>(i % 7);
    base.price = 5 + i;
    ids.push_back(stores[0].create_listing(base, kDefaultNow).id);
  }
  Settings sync;
  sync.automation.inventory_sync = true;
  stores[1].save_settings(sync);

  std::barrier start(4);
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&, w] {
      PostgresStore& store = stores[w % 2];
      std::mt19937 random(static_cast<unsigned>(w + 1));
      const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
      Millis now = kDefaultNow;
      start.arrive_and_wait();
      for (int step = 0; step < 150; ++step) {
        now += 61'000;
        const std::int64_t id = ids[static_cast<std::size_t>(pick(static_cast<int>(ids.size())))];
        try {
          switch (pick(6)) {
            case 0:
              store.apply(id, ListingAction::Publish, now);
              break;
            case 1:
              store.mark_sold(id, Sale{pick(9000) / 100.0 + 1, std::nullopt}, now);
              break;
            case 2:
              store.apply(id, pick(2) ? ListingAction::End : ListingAction::Relist, now);
              break;
            case 3:
              store.change_price(id, PriceChange{pick(30000) / 100.0, std::nullopt}, now);
              break;
            case 4: {
              ListingChanges c;
              c.condition = static_cast<ItemCondition>(pick(7));
              store.update_listing(id, c, now);
              break;
            }
            default: {
              NewListing l = base;
              l.pwid = "ITEM" + std::to_string(pick(10));
              store.create_listing(l, now);
            }
          }
        } catch (const RequestError&) {
          // A move the listing's status does not allow.
        }
      }
    });
  }
  for (auto& w : workers) w.join();
  EXPECT_EQ(stores[0].integrity_check(), "ok");
  const OverviewStats a = stores[0].overview(kDefaultNow);
  const OverviewStats b = stores[1].overview(kDefaultNow);
  EXPECT_EQ(a.total_listings, b.total_listings);
  EXPECT_EQ(a.by_status, b.by_status);
  EXPECT_EQ(a.total_revenue, b.total_revenue);
  EXPECT_EQ(a.total_listings, scalar(db, "SELECT count(*) FROM listings"));
  EXPECT_EQ(a.total_sold, scalar(db, "SELECT count(*) FROM listings WHERE status = 'SOLD'"));
}

// Two real service processes on one database, both taking writes; one is
// killed with SIGKILL mid-stream. The other goes on, and every write either
// acknowledged is there, with the id it was answered with.
TEST(MultiInstance, AProcessKilledMidWritesLosesNothingAcknowledged) {
  TempDir dir;
  const std::string db = database_for(dir.path() + "/shared");
  ServiceProcess doomed({"--port", "0", "--db", db});
  ServiceProcess survivor({"--port", "0", "--db", db});
  std::mutex mutex;
  std::condition_variable progress;
  std::map<std::string, std::string> acknowledged;  // pwid -> id
  int from_doomed = 0;
  std::atomic<bool> stop{false};
  const auto writer = [&](int port, const std::string& prefix, bool counts) {
    httplib::Client client("127.0.0.1", port);
    for (int i = 0; !stop; ++i) {
      const std::string pwid = prefix + std::to_string(i);
      const Json body = {{"pwid", pwid}, {"marketplace", "EBAY"}, {"title", "Durable"}, {"price", 10 + i},
                         {"condition", "NEW"}};
      auto created = client.Post("/api/listings", {}, body.dump(), "application/json");
      if (!created || created->status != 201) return;
      {
        std::lock_guard lock(mutex);
        acknowledged[pwid] = Json::parse(created->body)["id"].get<std::string>();
        if (counts) ++from_doomed;
      }
      progress.notify_all();
    }
  };
  std::thread doomed_writer(writer, doomed.port(), "D", true);
  std::thread survivor_writer(writer, survivor.port(), "S", false);
  {
    std::unique_lock lock(mutex);
    progress.wait(lock, [&] { return from_doomed >= 60; });
  }
  const int status = doomed.kill(SIGKILL);
  doomed_writer.join();
  {
    std::unique_lock lock(mutex);
    const std::size_t at_kill = acknowledged.size();
    progress.wait(lock, [&] { return acknowledged.size() >= at_kill + 20; });
  }
  stop = true;
  survivor_writer.join();
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  httplib::Client client("127.0.0.1", survivor.port());
  auto all = client.Get("/api/listings");
  ASSERT_TRUE(all);
  ASSERT_EQ(all->status, 200);
  std::map<std::string, std::string> stored;
  for (const auto& l : Json::parse(all->body)) stored[l["pwid"].get<std::string>()] = l["id"].get<std::string>();
  for (const auto& [pwid, id] : acknowledged) {
    ASSERT_TRUE(stored.count(pwid)) << "lost an acknowledged listing: " << pwid;
    EXPECT_EQ(stored[pwid], id) << pwid;
  }
  // At most the one write in flight when the process died went in unanswered.
  EXPECT_LE(stored.size(), acknowledged.size() + 1);
  EXPECT_EQ(integrity_check(db), "ok");
}

// The service refuses to start without its database, and says why without
// the password.
TEST(PostgresUri, AnUnreachableDatabaseStopsTheServiceWithoutShowingThePassword) {
  const std::string uri = "postgresql://seller:s3cret@/listings?host=" + cluster_folder() + "/nowhere";
  FILE* service = popen((std::string(PW_SERVICE_BINARY) + " --port 0 --db '" + uri + "' 2>&1").c_str(), "r");
  ASSERT_NE(service, nullptr);
  std::string output;
  char buffer[512];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, service)) output.append(buffer, n);
  const int status = pclose(service);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_NE(output.find("cannot connect to postgresql://seller:***@/listings"), std::string::npos) << output;
  EXPECT_EQ(output.find("s3cret"), std::string::npos) << output;
}

TEST(PostgresUri, TellsAUriFromAPathAndHidesItsPassword) {
  const struct {
    const char* db;
    bool uri;
    const char* logged;
  } cases[] = {
      {"postgresql://seller:s3cret@db.example:5432/listings", true, "postgresql://seller:***@db.example:5432/listings"},
      {"postgres://seller:p@ss@db.example/listings", true, "postgres://seller:***@db.example/listings"},
      {"postgresql:///listings?host=/run/pg&user=seller&password=s3cret&sslmode=require", true,
       "postgresql:///listings?host=/run/pg&user=seller&password=***&sslmode=require"},
      {"postgresql://db.example/listings?password=s3cret", true, "postgresql://db.example/listings?password=***"},
      {"postgresql://seller@db.example/listings", true, "postgresql://seller@db.example/listings"},
      {"/var/lib/parcelwise/postgresql://x.db", false, "/var/lib/parcelwise/postgresql://x.db"},
      {":memory:", false, ":memory:"},
      {"listings.db", false, "listings.db"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.db);
    EXPECT_EQ(pg::is_uri(c.db), c.uri);
    EXPECT_EQ(store_description(c.db), c.logged);
  }
}

}  // namespace
}  // namespace pw::test
