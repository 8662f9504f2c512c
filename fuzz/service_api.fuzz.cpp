// The service's operations as the HTTP layer calls them: a method, a raw
// path and query as sent, and a body in; a known status with a JSON body out,
// never a 500. The store is an in-memory SQLite store holding a few records;
// each input runs in a transaction that is rolled back, so inputs do not
// depend on one another.
#include <httplib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "http/api.h"
#include "fuzz_check.h"
#include "records/records.h"
#include "store/sqlite/sqlite_store.h"

namespace {

using namespace pw;

const Millis kNow = millis_from_civil(2026, 2, 9) + 14 * 3'600'000;

struct Fixture {
  SqliteStore store{":memory:"};
  Api api{store, [] { return kNow; }};

  Fixture() {
    NewListing listing;
    listing.pwid = "PW-1";
    listing.title = "Camera";
    listing.price = 120;
    const Listing first = store.create_listing(listing, kNow - 86'400'000);
    store.apply(first.id, ListingAction::Publish, kNow - 3'600'000);
    listing.marketplace = Marketplace::Mercari;
    store.create_listing(listing, kNow - 3'600'000);
    listing.pwid = "PW-2";
    listing.title = "Lens";
    const Listing sold = store.create_listing(listing, kNow - 2 * 86'400'000);
    store.apply(sold.id, ListingAction::Publish, kNow - 86'400'000);
    store.mark_sold(sold.id, Sale{80, "Ana"}, kNow - 3'600'000);
    NewTemplate t;
    t.name = "Cameras";
    t.title_template = "{brand} {model}";
    store.create_template(t, kNow - 86'400'000);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

struct RolledBack {};

bool known_status(int status) {
  for (int known : {200, 201, 400, 404, 405, 409, 413}) {
    if (status == known) return true;
  }
  return false;
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One path segment as its octets: "%31" is "1", "%2F" is a "/" inside it.
std::string decoded(std::string_view segment) {
  std::string out;
  for (std::size_t i = 0; i < segment.size(); ++i) {
    if (segment[i] == '%' && i + 2 < segment.size() && hex(segment[i + 1]) >= 0 && hex(segment[i + 2]) >= 0) {
      out += static_cast<char>(hex(segment[i + 1]) * 16 + hex(segment[i + 2]));
      i += 2;
    } else {
      out += segment[i];
    }
  }
  return out;
}

// The request as the HTTP layer hands it over: the path still encoded, the
// query split and decoded by the same parser.
ApiRequest request_from(std::string_view input) {
  ApiRequest request;
  const auto line_end = input.find('\n');
  const std::string_view line = input.substr(0, line_end);
  if (line_end != std::string_view::npos) request.body = std::string(input.substr(line_end + 1));
  const auto space = line.find(' ');
  request.method = std::string(line.substr(0, space));
  const std::string_view target = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
  const auto question = target.find('?');
  request.path = std::string(target.substr(0, question));
  if (question != std::string_view::npos) {
    httplib::Params params;
    httplib::detail::parse_query_text(std::string(target.substr(question + 1)), params);
    for (const auto& [key, value] : params) request.query.emplace_back(key, value);
  }
  return request;
}

// An answered id segment names a record by its canonical id once decoded
// ("1" or "%31"); "01", "1%2F" or "+1" never reach a record.
void check_ids(const ApiRequest& request, const ApiResponse& response) {
  if (response.status >= 300 || request.path.size() < 2) return;
  const std::string_view path(request.path);
  const auto second = path.find('/', 1);
  if (second == std::string_view::npos) return;
  const std::string_view collection = path.substr(1, second - 1);
  if (collection != "listings" && collection != "templates") return;
  const std::string_view rest = path.substr(second + 1);
  // The two routes of many listings at once, matched as written.
  if (collection == "listings" && (rest == "batch" || rest == "import")) return;
  const std::string id = decoded(rest.substr(0, rest.find('/')));
  if (id == "by-listing-id" || id == "marketplace") return;
  const auto parsed = parse_id(id);
  PW_FUZZ_CHECK(parsed.has_value() && id_text(*parsed) == id, "only a canonical record id reaches a record");
}

void check(const ApiRequest& request, const ApiResponse& response) {
  PW_FUZZ_CHECK(response.status != 500, "no request makes the service fail");
  PW_FUZZ_CHECK(known_status(response.status), "the status is one the service answers with");
  const std::string text = response.serialised();
  Json body;
  try {
    body = Json::parse(text);
  } catch (const Json::exception&) {
    PW_FUZZ_CHECK(false, "the answer is JSON");
  }
  if (response.status >= 400) {
    PW_FUZZ_CHECK(body.is_object() && body.contains("message") && body["message"].is_string() &&
                      !body["message"].get<std::string>().empty(),
                  "an error says why in its message");
  }
  if (response.status == 405) PW_FUZZ_CHECK(!response.allow.empty(), "a 405 names the methods the path answers");
  check_ids(request, response);
}

}  // namespace

// Input: "METHOD /path?query" on the first line, the body after it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ApiRequest request = request_from(std::string_view(reinterpret_cast<const char*>(data), size));
  Fixture& f = fixture();
  try {
    f.store.in_one_transaction([&] {
      const ApiResponse response = f.api.handle(request);
      check(request, response);
      if (request.method == "GET" || request.method == "HEAD") {
        // Reading changes nothing: the same read answers the same.
        const ApiResponse again = f.api.handle(request);
        PW_FUZZ_CHECK(again.status == response.status && again.serialised() == response.serialised(),
                      "a read answers the same twice");
      }
      throw RolledBack{};
    });
  } catch (const RolledBack&) {
  }
  return 0;
}
