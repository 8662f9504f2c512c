// The real program, killed with SIGKILL in the middle of a stream of writes:
// after a restart every acknowledged write is there and the database is sound.
#include <httplib.h>
#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "support.h"

namespace pw::test {
namespace {

using Child = ServiceProcess;

httplib::Headers json_headers() { return {{"Content-Type", "application/json"}}; }

TEST(Durability, EveryAcknowledgedWriteSurvivesSigkill) {
  TempDir dir;
  const std::string db = database_for(dir.path() + "/listings.db");

  struct Acknowledged {
    std::string pwid;
    std::string id;
    bool published = false;
  };
  std::mutex mutex;
  std::condition_variable progress;
  std::vector<Acknowledged> acknowledged;
  constexpr std::size_t kKillAfter = 120;

  {
    Child service({"--port", "0", "--db", db});
    // Two writers, each creating listings and publishing every other one,
    // until the connection dies under them.
    auto writer = [&](int number) {
      httplib::Client client("127.0.0.1", service.port());
      for (int i = 0;; ++i) {
        const std::string pwid = "W" + std::to_string(number) + "-" + std::to_string(i);
        const Json body = {{"pwid", pwid},
                           {"marketplace", "EBAY"},
                           {"title", "Durable " + pwid},
                           {"price", 10 + i},
                           {"condition", "NEW"}};
        auto created = client.Post("/api/listings", json_headers(), body.dump(), "application/json");
        if (!created || created->status != 201) return;
        Acknowledged ack{pwid, Json::parse(created->body)["id"].get<std::string>()};
        if (i % 2 == 0) {
          auto published =
              client.Post(("/api/listings/" + ack.id + "/publish").c_str(), json_headers(), "", "application/json");
          {
            std::lock_guard lock(mutex);
            ack.published = published && published->status == 200;
            acknowledged.push_back(ack);
          }
          progress.notify_all();
          if (!ack.published) return;
        } else {
          {
            std::lock_guard lock(mutex);
            acknowledged.push_back(ack);
          }
          progress.notify_all();
        }
      }
    };
    std::thread first(writer, 1);
    std::thread second(writer, 2);
    {
      // Writers that stop early (a refused write ends them) must not hang the
      // suite: after the limit the kill comes anyway and the count below fails.
      std::unique_lock lock(mutex);
      progress.wait_for(lock, std::chrono::seconds(60), [&] { return acknowledged.size() >= kKillAfter; });
    }
    const int status = service.kill(SIGKILL);
    first.join();
    second.join();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  }
  ASSERT_GE(acknowledged.size(), kKillAfter);

  Child restarted({"--port", "0", "--db", db});
  httplib::Client client("127.0.0.1", restarted.port());
  auto all = client.Get("/api/listings", json_headers());
  ASSERT_TRUE(all);
  ASSERT_EQ(all->status, 200);
  std::map<std::string, Json> stored;
  for (const auto& l : Json::parse(all->body)) stored[l["pwid"].get<std::string>()] = l;
  for (const auto& ack : acknowledged) {
    ASSERT_TRUE(stored.count(ack.pwid)) << "lost an acknowledged listing: " << ack.pwid;
    EXPECT_EQ(stored[ack.pwid]["id"], ack.id);
    if (ack.published) {
      EXPECT_EQ(stored[ack.pwid]["status"], "ACTIVE") << ack.pwid;
    }
  }
  // The store still takes writes after the crash.
  auto after = client.Post("/api/listings", json_headers(),
                           R"({"pwid":"after","marketplace":"OTHER","title":"After","price":1,"condition":"GOOD"})",
                           "application/json");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 201);
  const int status = restarted.kill(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  EXPECT_EQ(integrity_check(db), "ok");
}

}  // namespace
}  // namespace pw::test
