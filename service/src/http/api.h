// The operations of the listing service, independent of HTTP: a request
// (method, path below /api or /pwise, query, body) in, a status and a JSON
// body out. Routes are one table; handlers parse, call the store, serialise.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "photos/photo_processing.h"
#include "records/records.h"
#include "records/time_text.h"
#include "store/store.h"

namespace pw::sync {
class SyncService;
}

namespace pw {

// The largest request body each operation reads: 1 MiB, and 16 MiB for an
// import (10,000 realistic rows are about 3 MiB).
inline constexpr std::size_t kMaxBodyBytes = 1024 * 1024;
inline constexpr std::size_t kMaxImportBodyBytes = 16 * 1024 * 1024;
// A photo: see photos/photo_processing.h.
inline constexpr std::size_t kMaxPhotoBodyBytes = kMaxPhotoBytes;
// The largest body of any operation.
inline constexpr std::size_t kMaxAnyBodyBytes = kMaxPhotoBodyBytes;

struct ApiRequest {
  std::string method;
  std::string path;                                        // as sent, percent-encoded: "/listings/42/sold"
  std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
  std::string body;
  std::string content_type = {};   // of the body
  std::string if_none_match = {};  // the ETags the caller holds
};

struct ApiResponse {
  int status = 200;
  Json body;
  std::string text;   // the body already written as JSON text; used instead of `body` when set
  std::string allow;  // for 405: the methods that the path does answer
  // Set for a body that is no JSON (a photo): its type, and `text` holds it.
  std::string content_type = {};
  std::vector<std::pair<std::string, std::string>> headers = {};

  // The body as JSON text.
  std::string serialised() const;
};

class Api {
 public:
  // `sync`: the marketplace connections; without it their operations
  // answer 503.
  Api(Store& store, Clock clock, sync::SyncService* sync = nullptr);

  // Never throws: every failure becomes {"message": ...} with its status. A
  // 500 says only "Internal error"; the cause goes to the log.
  ApiResponse handle(const ApiRequest& request) const;

  // The largest body that the operation at `path` (below /api or /pwise, as
  // sent) reads for `method`: kMaxBodyBytes unless its route says otherwise.
  static std::size_t max_body_bytes(const std::string& method, const std::string& path);
  // True when the operation at `path` reads an image, not JSON.
  static bool takes_image_body(const std::string& method, const std::string& path);

  struct Call;
  using Handler = ApiResponse (Api::*)(const Call&) const;

 private:
  ApiResponse list_listings(const Call&) const;
  ApiResponse create_listing(const Call&) const;
  ApiResponse batch(const Call&) const;
  ApiResponse import_listings(const Call&) const;
  ApiResponse listing_by_reference(const Call&) const;
  ApiResponse get_listing(const Call&) const;
  ApiResponse update_listing(const Call&) const;
  ApiResponse delete_listing(const Call&) const;
  ApiResponse publish(const Call&) const;
  ApiResponse mark_sold(const Call&) const;
  ApiResponse end(const Call&) const;
  ApiResponse relist(const Call&) const;
  ApiResponse update_price(const Call&) const;
  ApiResponse cross_list(const Call&) const;
  ApiResponse history(const Call&) const;
  ApiResponse list_templates(const Call&) const;
  ApiResponse create_template(const Call&) const;
  ApiResponse templates_by_marketplace(const Call&) const;
  ApiResponse get_template(const Call&) const;
  ApiResponse update_template(const Call&) const;
  ApiResponse delete_template(const Call&) const;
  ApiResponse toggle_template(const Call&) const;
  ApiResponse overview(const Call&) const;
  ApiResponse marketplace_stats(const Call&) const;
  ApiResponse status_stats(const Call&) const;
  ApiResponse revenue(const Call&) const;
  ApiResponse sell_through(const Call&) const;
  ApiResponse settings(const Call&) const;
  ApiResponse save_settings(const Call&) const;
  ApiResponse record_sale(const Call&) const;
  ApiResponse fee_rates(const Call&) const;
  ApiResponse save_fee_rates(const Call&) const;
  ApiResponse upload_photo(const Call&) const;
  ApiResponse get_photo(const Call&) const;
  ApiResponse delete_photo(const Call&) const;
  // Pallets and earnings (cost_api.cpp).
  ApiResponse list_pallets(const Call&) const;
  ApiResponse create_pallet(const Call&) const;
  ApiResponse get_pallet(const Call&) const;
  ApiResponse update_pallet(const Call&) const;
  ApiResponse delete_pallet(const Call&) const;
  ApiResponse profit(const Call&) const;
  // Marketplace connections (sync_api.cpp).
  ApiResponse list_connections(const Call&) const;
  ApiResponse connect(const Call&) const;
  ApiResponse consent(const Call&) const;
  ApiResponse sync_now(const Call&) const;
  ApiResponse disconnect(const Call&) const;
  ApiResponse categories(const Call&) const;
  ApiResponse category_specifics(const Call&) const;
  ApiResponse list_operations(const Call&) const;
  ApiResponse retry_operation(const Call&) const;
  ApiResponse list_tasks(const Call&) const;
  ApiResponse complete_task(const Call&) const;
  ApiResponse list_alerts(const Call&) const;
  ApiResponse dismiss_alert(const Call&) const;
  sync::SyncService& sync() const;

  struct Route {
    const char* method;
    // Segments; ":name" captures one non-empty segment, and ":listing" and
    // ":template" capture record ids.
    const char* path;
    std::vector<const char*> query_keys;
    Handler handler;
    std::size_t max_body_bytes = kMaxBodyBytes;
    bool image_body = false;
  };
  static const std::vector<Route>& routes();
  ApiResponse dispatch(const ApiRequest& request) const;

  Store& store_;
  Clock clock_;
  sync::SyncService* sync_;
};

// The one renderer of failures: {"message": ...} with its status. The API's
// refusals and the HTTP server's own (unknown host, body too large, ...)
// all answer through it, so every error body has the same form.
ApiResponse error_response(int status, const std::string& message);

// Writes one line to standard error (the service's log).
void log_line(const std::string& line);

}  // namespace pw
