// What the service's own work costs per answer, without HTTP: the store's
// read alone and Api::handle (the read plus writing the answer's JSON text),
// each called in a loop on one thread against an already seeded store (a
// file or a postgresql:// URI). Beside the CPU time per answer that
// measure.sh reads from /proc under wrk, this splits a request's cost into
// the store, the JSON text and the HTTP around them. Last, it edits one
// listing over and over, which the answers of a later run will show.
//
//   request-cost STORE [ROUNDS]
//
// measure.sh builds it against the service's core library when that lies
// beside the service binary (as in a CMake build folder), and runs it on both
// stores while the services are idle. Prints one line per path: the wall
// time and this process's CPU time per call, in microseconds. On PostgreSQL
// the wall time also holds the round trips and the backend's work.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "http/api.h"
#include "store/open_store.h"

namespace {

struct Cost {
  double wall_us;
  double cpu_us;
};

double seconds_of(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

Cost per_call(int rounds, const std::function<void()>& call) {
  for (int i = 0; i < rounds / 10 + 1; ++i) call();  // warm caches and prepared statements
  const double wall = seconds_of(CLOCK_MONOTONIC);
  const double cpu = seconds_of(CLOCK_PROCESS_CPUTIME_ID);
  for (int i = 0; i < rounds; ++i) call();
  return {(seconds_of(CLOCK_MONOTONIC) - wall) * 1e6 / rounds, (seconds_of(CLOCK_PROCESS_CPUTIME_ID) - cpu) * 1e6 / rounds};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s STORE [ROUNDS]\n", argv[0]);
    return 2;
  }
  const int rounds = argc == 3 ? std::atoi(argv[2]) : 2000;
  if (rounds <= 0) {
    std::fprintf(stderr, "request-cost: ROUNDS must be a positive number\n");
    return 2;
  }
  try {
    const auto store = pw::open_store(argv[1], 1);
    const pw::Api api(*store, pw::system_clock());
    std::size_t sink = 0;  // keeps the answers from being optimised away

    const auto print = [](const char* what, Cost cost) {
      std::printf("%-44s wall %7.1f us  cpu %7.1f us\n", what, cost.wall_us, cost.cpu_us);
    };
    pw::ListingFilter first_50;
    first_50.limit = 50;
    print("store: listings(limit 50)", per_call(rounds, [&] { sink += store->listings(first_50).size(); }));
    pw::ListingFilter active_50 = first_50;
    active_50.status = pw::ListingStatus::Active;
    print("store: listings(status ACTIVE, limit 50)", per_call(rounds, [&] { sink += store->listings(active_50).size(); }));

    const struct {
      const char* label;
      const char* path;
      std::vector<std::pair<std::string, std::string>> query;
    } paths[] = {
        {"api: /listings?limit=50", "/listings", {{"limit", "50"}}},
        {"api: /listings?status=ACTIVE&limit=50", "/listings", {{"status", "ACTIVE"}, {"limit", "50"}}},
        {"api: /stats", "/stats", {}},
        {"api: /stats/revenue?days=90", "/stats/revenue", {{"days", "90"}}},
        {"api: /stats/marketplaces", "/stats/marketplaces", {}},
    };
    for (const auto& p : paths) {
      pw::ApiRequest request;
      request.method = "GET";
      request.path = p.path;
      request.query = p.query;
      const pw::ApiResponse probe = api.handle(request);
      if (probe.status != 200) {
        std::fprintf(stderr, "request-cost: %s answered %d\n", p.label, probe.status);
        return 1;
      }
      // As the HTTP layer does: the answer's text is part of the work.
      print(p.label, per_call(rounds, [&] { sink += api.handle(request).serialised().size(); }));
    }

    // The overview when the listings changed since it was last read (the
    // PostgreSQL store answers an unchanged one again): each call follows an
    // edit of one listing's views, and the edit alone is taken off.
    const pw::Listing edited = store->listings(first_50).front();
    std::int64_t views = edited.views;
    const auto edit = [&] {
      pw::ListingChanges change;
      change.views = ++views;
      store->update_listing(edited.id, change, pw::system_clock()());
    };
    pw::ApiRequest overview;
    overview.method = "GET";
    overview.path = "/stats";
    const Cost edit_alone = per_call(rounds, edit);
    const Cost edit_and_overview = per_call(rounds, [&] {
      edit();
      sink += api.handle(overview).serialised().size();
    });
    print("store: an edit (views)", edit_alone);
    print("api: /stats after an edit, less the edit",
          {edit_and_overview.wall_us - edit_alone.wall_us, edit_and_overview.cpu_us - edit_alone.cpu_us});
    return sink == 0 ? 1 : 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "request-cost: %s\n", e.what());
    return 1;
  }
}
