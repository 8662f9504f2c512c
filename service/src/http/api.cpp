#include "http/api.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <mutex>
#include <string_view>

#include "http/api_call.h"
#include "photos/photo_processing.h"
#include "records/errors.h"
#include "rules/money.h"
#include "sync/sync_service.h"

namespace pw {

namespace {

ApiResponse with_status(int status, Json body) {
  ApiResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

}  // namespace


namespace {

std::vector<std::string_view> split_path(std::string_view path) {
  std::vector<std::string_view> segments;
  if (path.empty() || path.front() != '/') return segments;
  path.remove_prefix(1);
  while (true) {
    const auto slash = path.find('/');
    segments.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return segments;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%2F" becomes "/"; a "%" without two hex digits stays as it is. ("+" is
// a plus sign in a path, not a space.)
std::string percent_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Splits the path as sent, then decodes each segment: an encoded "/" or "?"
// stays inside its segment.
std::vector<std::string> path_segments(std::string_view raw_path) {
  std::vector<std::string> segments;
  for (auto segment : split_path(raw_path)) segments.push_back(percent_decoded(segment));
  return segments;
}

// How well a path fits a route's pattern.
enum class Fit {
  None,
  // The shape fits, but a record id is not one the service hands out, so
  // the path names nothing, whatever the method.
  UnknownRecord,
  Whole,
};

// The record a capture names, by its name in the pattern: ":listing" and
// ":template" hold record ids.
const char* unknown_record_message(std::string_view capture) {
  if (capture == "listing") return "Listing not found";
  if (capture == "template") return "Template not found";
  if (capture == "photo") return "Photo not found";
  if (capture == "operation") return "Operation not found";
  if (capture == "task") return "Task not found";
  if (capture == "alert") return "Alert not found";
  return nullptr;
}

// Path patterns are written like "/listings/:listing/sold".
Fit match(std::string_view pattern, const std::vector<std::string>& segments,
          std::map<std::string, std::string, std::less<>>& captures, const char*& unknown_record) {
  const auto parts = split_path(pattern);
  if (parts.size() != segments.size()) return Fit::None;
  Fit fit = Fit::Whole;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!parts[i].empty() && parts[i].front() == ':') {
      if (segments[i].empty()) return Fit::None;
      const auto name = parts[i].substr(1);
      const bool names_nothing = name == "photo" ? !is_photo_id(segments[i]) : !parse_id(segments[i]);
      if (const char* message = unknown_record_message(name); message && names_nothing) {
        if (!unknown_record) unknown_record = message;
        fit = Fit::UnknownRecord;
      }
      captures.emplace(std::string(name), segments[i]);
    } else if (parts[i] != segments[i]) {
      return Fit::None;
    }
  }
  return fit;
}

ApiResponse ok(Json body) { return with_status(200, std::move(body)); }
ApiResponse created(Json body) { return with_status(201, std::move(body)); }

template <typename T>
Json list_json(const std::vector<T>& items) {
  Json list = Json::array();
  for (const auto& item : items) list.push_back(to_json(item));
  return list;
}

// The dispatcher has checked the form of record ids already.
std::int64_t listing_id_param(const Api::Call& call) {
  if (auto id = parse_id(call.param("listing"))) return *id;
  throw not_found("Listing not found");
}

std::int64_t template_id_param(const Api::Call& call) {
  if (auto id = parse_id(call.param("template"))) return *id;
  throw not_found("Template not found");
}

// A whole decimal number in [low, high], digits only: "7", not "+7", "7.0" or "".
std::int64_t whole_number(std::string_view name, const std::string& text, std::int64_t low, std::int64_t high) {
  std::int64_t value = 0;
  const bool digits = !text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos;
  if (digits) std::from_chars(text.data(), text.data() + text.size(), value);
  if (!digits || value < low || value > high) {
    throw bad_request(std::string(name) + " must be a whole number from " + std::to_string(low) + " to " +
                      std::to_string(high));
  }
  return value;
}

template <typename E>
E code_param(std::string_view name, const std::string& text) {
  if (auto value = parse_code<E>(text)) return *value;
  throw bad_request(std::string(name) + " must be one of " + code_list<E>());
}

template <typename E, std::size_t N>
Json code_map(const std::array<std::int64_t, N>& counts) {
  Json map = Json::object();
  for (std::size_t i = 0; i < N; ++i) map[std::string(Codes<E>::all[i])] = counts[i];
  return map;
}

Json sale_json(const SaleSummary& sale) {
  Json j = Json::object();
  j["id"] = id_text(sale.id);
  j["listingId"] = sale.listing_id;
  j["title"] = sale.title;
  j["marketplace"] = code(sale.marketplace);
  j["soldPrice"] = sale.sold_price;
  if (sale.sold_to) j["soldTo"] = *sale.sold_to;
  j["soldAt"] = iso_timestamp(sale.sold_at);
  return j;
}

constexpr std::int64_t kMaxLimit = 1'000'000'000;

}  // namespace

ApiResponse error_response(int status, const std::string& message) {
  Json body = Json::object();
  body["message"] = message;
  return with_status(status, std::move(body));
}

void log_line(const std::string& line) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

Api::Api(Store& store, Clock clock, sync::SyncService* sync) : store_(store), clock_(std::move(clock)), sync_(sync) {}

const std::vector<Api::Route>& Api::routes() {
  static const std::vector<Route> table = {
      {"GET", "/listings", {"marketplace", "status", "pwid", "limit"}, &Api::list_listings},
      {"POST", "/listings", {}, &Api::create_listing},
      {"POST", "/listings/batch", {}, &Api::batch},
      {"POST", "/listings/import", {}, &Api::import_listings, kMaxImportBodyBytes},
      {"GET", "/listings/by-listing-id/:listingId", {}, &Api::listing_by_reference},
      {"GET", "/listings/:listing", {}, &Api::get_listing},
      {"PATCH", "/listings/:listing", {}, &Api::update_listing},
      {"DELETE", "/listings/:listing", {}, &Api::delete_listing},
      {"POST", "/listings/:listing/publish", {}, &Api::publish},
      {"POST", "/listings/:listing/sold", {}, &Api::mark_sold},
      {"POST", "/listings/:listing/end", {}, &Api::end},
      {"POST", "/listings/:listing/relist", {}, &Api::relist},
      {"PATCH", "/listings/:listing/price", {}, &Api::update_price},
      {"PATCH", "/listings/:listing/sale", {}, &Api::record_sale},
      {"POST", "/listings/:listing/cross-list", {}, &Api::cross_list},
      {"GET", "/listings/:listing/history", {}, &Api::history},
      {"GET", "/templates", {}, &Api::list_templates},
      {"POST", "/templates", {}, &Api::create_template},
      {"GET", "/templates/marketplace/:marketplace", {}, &Api::templates_by_marketplace},
      {"GET", "/templates/:template", {}, &Api::get_template},
      {"PATCH", "/templates/:template", {}, &Api::update_template},
      {"DELETE", "/templates/:template", {}, &Api::delete_template},
      {"POST", "/templates/:template/toggle-active", {}, &Api::toggle_template},
      {"GET", "/stats", {}, &Api::overview},
      {"GET", "/stats/marketplaces", {}, &Api::marketplace_stats},
      {"GET", "/stats/status", {}, &Api::status_stats},
      {"GET", "/stats/revenue", {"days"}, &Api::revenue},
      {"GET", "/stats/sell-through", {}, &Api::sell_through},
      {"GET", "/stats/profit", {"by", "days", "limit"}, &Api::profit},
      {"GET", "/pallets", {}, &Api::list_pallets},
      {"POST", "/pallets", {}, &Api::create_pallet},
      {"GET", "/pallets/:pallet", {}, &Api::get_pallet},
      {"PATCH", "/pallets/:pallet", {}, &Api::update_pallet},
      {"DELETE", "/pallets/:pallet", {}, &Api::delete_pallet},
      {"GET", "/settings", {}, &Api::settings},
      {"PUT", "/settings", {}, &Api::save_settings},
      {"GET", "/settings/fees", {}, &Api::fee_rates},
      {"PUT", "/settings/fees", {}, &Api::save_fee_rates},
      {"POST", "/photos", {}, &Api::upload_photo, kMaxPhotoBodyBytes, true},
      {"GET", "/photos/:photo", {"size"}, &Api::get_photo},
      {"DELETE", "/photos/:photo", {}, &Api::delete_photo},
      {"GET", "/connections", {}, &Api::list_connections},
      {"PUT", "/connections/:marketplace", {}, &Api::connect},
      {"DELETE", "/connections/:marketplace", {}, &Api::disconnect},
      {"POST", "/connections/:marketplace/consent", {}, &Api::consent},
      {"POST", "/connections/:marketplace/sync", {}, &Api::sync_now},
      {"GET", "/connections/:marketplace/categories", {"title"}, &Api::categories},
      {"GET", "/connections/:marketplace/categories/:category/specifics", {}, &Api::category_specifics},
      {"GET", "/operations", {"state", "listingId"}, &Api::list_operations},
      {"POST", "/operations/:operation/retry", {}, &Api::retry_operation},
      {"GET", "/tasks", {}, &Api::list_tasks},
      {"POST", "/tasks/:task/done", {}, &Api::complete_task},
      {"GET", "/alerts", {}, &Api::list_alerts},
      {"POST", "/alerts/:alert/dismiss", {}, &Api::dismiss_alert},
  };
  return table;
}

ApiResponse Api::handle(const ApiRequest& request) const {
  try {
    ApiResponse response = dispatch(request);
    // A change may have queued remote steps: the worker need not wait for
    // its next look.
    if (sync_ && request.method != "GET" && response.status < 300) sync_->wake();
    return response;
  } catch (const RequestError& e) {
    return error_response(e.status(), e.what());
  } catch (const std::exception& e) {
    log_line("error: " + request.method + " " + request.path + ": " + e.what());
  } catch (...) {
    log_line("error: " + request.method + " " + request.path + ": unknown failure");
  }
  return error_response(500, "Internal error");
}

std::size_t Api::max_body_bytes(const std::string& method, const std::string& path) {
  const auto segments = path_segments(path);
  for (const auto& route : routes()) {
    std::map<std::string, std::string, std::less<>> captures;
    const char* unknown = nullptr;
    if (route.method == method && match(route.path, segments, captures, unknown) == Fit::Whole) {
      return route.max_body_bytes;
    }
  }
  return kMaxBodyBytes;
}

bool Api::takes_image_body(const std::string& method, const std::string& path) {
  const auto segments = path_segments(path);
  for (const auto& route : routes()) {
    std::map<std::string, std::string, std::less<>> captures;
    const char* unknown = nullptr;
    if (route.method == method && match(route.path, segments, captures, unknown) == Fit::Whole) {
      return route.image_body;
    }
  }
  return false;
}

ApiResponse Api::dispatch(const ApiRequest& request) const {
  const auto segments = path_segments(request.path);
  const std::string method = request.method == "HEAD" ? "GET" : request.method;
  std::string allow;
  const char* unknown_record = nullptr;
  for (const auto& route : routes()) {
    Call call;
    const char* unknown = nullptr;
    const Fit fit = match(route.path, segments, call.params, unknown);
    if (fit == Fit::None) continue;
    if (fit == Fit::UnknownRecord) {
      if (!unknown_record) unknown_record = unknown;
      continue;
    }
    if (method != route.method) {
      if (allow.find(route.method) == std::string::npos)
        allow += (allow.empty() ? "" : ", ") + std::string(route.method);
      continue;
    }
    for (const auto& [key, value] : request.query) {
      bool known = false;
      for (const char* allowed : route.query_keys) known = known || key == allowed;
      if (!known) throw bad_request("Unknown query parameter: " + key);
      if (!call.query.emplace(key, value).second) throw bad_request("Query parameter given twice: " + key);
    }
    call.body = &request.body;
    call.request = &request;
    return (this->*route.handler)(call);
  }
  if (!allow.empty()) {
    ApiResponse response = error_response(405, "Method not allowed");
    response.allow = allow;
    return response;
  }
  return error_response(404, unknown_record ? unknown_record : "Not found");
}

// Listings

std::string ApiResponse::serialised() const {
  if (!text.empty()) return text;
  return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

ApiResponse Api::list_listings(const Call& call) const {
  ListingFilter filter;
  if (auto v = call.query_value("marketplace")) filter.marketplace = code_param<Marketplace>("marketplace", *v);
  if (auto v = call.query_value("status")) filter.status = code_param<ListingStatus>("status", *v);
  if (auto v = call.query_value("pwid")) {
    if (v->empty()) throw bad_request("pwid must not be empty");
    filter.pwid = *v;
  }
  if (auto v = call.query_value("limit")) filter.limit = whole_number("limit", *v, 1, kMaxLimit);
  const std::vector<Listing> listings = store_.listings(filter);
  ApiResponse response;
  response.text.reserve(listings.size() * 450 + 2);
  response.text += '[';
  for (const auto& listing : listings) {
    if (response.text.size() > 1) response.text += ',';
    append_json(response.text, listing);
  }
  response.text += ']';
  return response;
}

ApiResponse Api::create_listing(const Call& call) const {
  const NewListing listing = parse_new_listing(call.json_body());
  return created(to_json(store_.create_listing(listing, clock_())));
}

ApiResponse Api::batch(const Call& call) const {
  const ListingBatch batch = parse_batch(call.json_body());
  Json results = Json::array();
  const std::vector<BatchItemResult> applied = store_.apply_batch(batch, clock_());
  for (std::size_t i = 0; i < applied.size(); ++i) {
    const BatchItemResult& item = applied[i];
    Json j = Json::object();
    j["id"] = i < batch.id_texts.size() ? batch.id_texts[i] : id_text(item.id);
    j["status"] = item.status;
    if (item.message) j["message"] = *item.message;
    if (item.listing) j["listing"] = to_json(*item.listing);
    results.push_back(std::move(j));
  }
  Json body = Json::object();
  body["results"] = std::move(results);
  return ok(std::move(body));
}

namespace {

ApiResponse refused_rows(const std::vector<ImportRowError>& bad_rows) {
  const std::size_t bad = bad_rows.size();
  ApiResponse response =
      error_response(400, bad == 1 ? std::string("1 row is not a valid listing; nothing was imported")
                                   : std::to_string(bad) + " rows are not valid listings; nothing was imported");
  Json& rows = response.body["rows"] = Json::array();
  for (const auto& row : bad_rows) rows.push_back({{"row", row.row}, {"message", row.message}});
  return response;
}

}  // namespace

ApiResponse Api::import_listings(const Call& call) const {
  const ListingImport import = parse_import(call.json_body());
  if (!import.bad_rows.empty()) return refused_rows(import.bad_rows);
  const ImportOutcome outcome = store_.import_listings(import.rows, clock_());
  if (!outcome.bad_rows.empty()) return refused_rows(outcome.bad_rows);
  // Written directly, as the listing list is: an import answers up to
  // 10,000 listings.
  ApiResponse response = created(Json());
  response.text.reserve(outcome.listings.size() * 450 + 60);
  response.text += "{\"created\":" + std::to_string(outcome.created) + ",\"updated\":" +
                   std::to_string(outcome.updated) + ",\"listings\":[";
  for (std::size_t i = 0; i < outcome.listings.size(); ++i) {
    if (i > 0) response.text += ',';
    append_json(response.text, outcome.listings[i]);
  }
  response.text += "]}";
  return response;
}

ApiResponse Api::listing_by_reference(const Call& call) const {
  auto found = store_.listing_by_reference(call.param("listingId"));
  if (!found) throw not_found("Listing not found");
  return ok(to_json(*found));
}

ApiResponse Api::get_listing(const Call& call) const {
  auto found = store_.listing(listing_id_param(call));
  if (!found) throw not_found("Listing not found");
  return ok(to_json(*found));
}

ApiResponse Api::update_listing(const Call& call) const {
  const auto id = listing_id_param(call);
  const ListingChanges changes = parse_listing_changes(call.json_body());
  return ok(to_json(store_.update_listing(id, changes, clock_())));
}

ApiResponse Api::delete_listing(const Call& call) const {
  return ok(to_json(store_.delete_listing(listing_id_param(call), clock_())));
}

ApiResponse Api::publish(const Call& call) const {
  return ok(to_json(store_.apply(listing_id_param(call), ListingAction::Publish, clock_())));
}

ApiResponse Api::mark_sold(const Call& call) const {
  const auto id = listing_id_param(call);
  const Sale sale = parse_sale(call.json_body());
  const SaleOutcome outcome = store_.mark_sold(id, sale, clock_());
  Json j = to_json(outcome.listing);
  Json& ended = j["endedListingIds"] = Json::array();
  for (auto ended_id : outcome.ended_listing_ids) ended.push_back(id_text(ended_id));
  return ok(std::move(j));
}

ApiResponse Api::end(const Call& call) const {
  return ok(to_json(store_.apply(listing_id_param(call), ListingAction::End, clock_())));
}

ApiResponse Api::relist(const Call& call) const {
  return ok(to_json(store_.apply(listing_id_param(call), ListingAction::Relist, clock_())));
}

ApiResponse Api::update_price(const Call& call) const {
  const auto id = listing_id_param(call);
  const PriceChange change = parse_price_change(call.json_body());
  return ok(to_json(store_.change_price(id, change, clock_())));
}

ApiResponse Api::cross_list(const Call& call) const {
  const auto id = listing_id_param(call);
  const std::vector<Marketplace> marketplaces = parse_cross_list(call.json_body());
  return created(list_json(store_.cross_list(id, marketplaces, clock_())));
}

ApiResponse Api::history(const Call& call) const { return ok(list_json(store_.history(listing_id_param(call)))); }

// Templates

ApiResponse Api::list_templates(const Call&) const { return ok(list_json(store_.templates(std::nullopt))); }

ApiResponse Api::create_template(const Call& call) const {
  const NewTemplate t = parse_new_template(call.json_body());
  return created(to_json(store_.create_template(t, clock_())));
}

ApiResponse Api::templates_by_marketplace(const Call& call) const {
  const auto marketplace = code_param<Marketplace>("marketplace", call.param("marketplace"));
  return ok(list_json(store_.templates(marketplace)));
}

ApiResponse Api::get_template(const Call& call) const {
  auto found = store_.listing_template(template_id_param(call));
  if (!found) throw not_found("Template not found");
  return ok(to_json(*found));
}

ApiResponse Api::update_template(const Call& call) const {
  const auto id = template_id_param(call);
  const TemplateChanges changes = parse_template_changes(call.json_body());
  return ok(to_json(store_.update_template(id, changes, clock_())));
}

ApiResponse Api::delete_template(const Call& call) const {
  return ok(to_json(store_.delete_template(template_id_param(call))));
}

ApiResponse Api::toggle_template(const Call& call) const {
  return ok(to_json(store_.toggle_template(template_id_param(call), clock_())));
}

// Statistics

ApiResponse Api::overview(const Call&) const {
  const OverviewStats s = store_.overview(clock_());
  Json j = Json::object();
  j["listingsCreatedToday"] = s.listings_created_today;
  j["listingsPublishedToday"] = s.listings_published_today;
  j["soldToday"] = s.sold_today;
  j["revenueToday"] = s.revenue_today;
  j["totalListings"] = s.total_listings;
  j["totalActive"] = s.total_active;
  j["totalSold"] = s.total_sold;
  j["totalRevenue"] = s.total_revenue;
  j["byStatus"] = code_map<ListingStatus>(s.by_status);
  j["byMarketplace"] = code_map<Marketplace>(s.by_marketplace);
  j["byCondition"] = code_map<ItemCondition>(s.by_condition);
  j["averagePrice"] = s.average_price;
  j["averageDaysToSell"] = s.average_days_to_sell;
  j["recentListings"] = list_json(s.recent_listings);
  Json sales = Json::array();
  for (const auto& sale : s.recent_sales) sales.push_back(sale_json(sale));
  j["recentSales"] = std::move(sales);
  return ok(std::move(j));
}

ApiResponse Api::marketplace_stats(const Call&) const {
  Json list = Json::array();
  for (const auto& m : store_.marketplace_metrics()) {
    Json j = Json::object();
    j["marketplace"] = code(m.marketplace);
    j["activeListings"] = m.active_listings;
    j["totalSold"] = m.total_sold;
    j["totalRevenue"] = m.total_revenue;
    j["averagePrice"] = m.average_price;
    j["averageDaysToSell"] = m.average_days_to_sell;
    j["sellThroughRate"] = sell_through_rate(m.total_sold, m.published);
    list.push_back(std::move(j));
  }
  return ok(std::move(list));
}

ApiResponse Api::status_stats(const Call&) const {
  const OverviewStats s = store_.overview(clock_());
  Json list = Json::array();
  for (std::size_t i = 0; i < s.by_status.size(); ++i) {
    Json j = Json::object();
    j["status"] = Codes<ListingStatus>::all[i];
    j["count"] = s.by_status[i];
    list.push_back(std::move(j));
  }
  return ok(std::move(list));
}

ApiResponse Api::revenue(const Call& call) const {
  int days = 30;
  if (auto v = call.query_value("days")) days = static_cast<int>(whole_number("days", *v, 1, 366));
  Json list = Json::array();
  for (const auto& point : store_.revenue(days, clock_())) {
    Json j = Json::object();
    j["date"] = iso_day(point.day);
    j["revenue"] = point.revenue;
    list.push_back(std::move(j));
  }
  return ok(std::move(list));
}

ApiResponse Api::sell_through(const Call&) const {
  Json list = Json::array();
  for (const auto& m : store_.marketplace_metrics()) {
    Json j = Json::object();
    j["marketplace"] = code(m.marketplace);
    j["rate"] = sell_through_rate(m.total_sold, m.published);
    list.push_back(std::move(j));
  }
  return ok(std::move(list));
}

// Settings

ApiResponse Api::settings(const Call&) const { return ok(to_json(store_.settings())); }

ApiResponse Api::save_settings(const Call& call) const {
  const Settings settings = parse_settings(call.json_body());
  return ok(to_json(store_.save_settings(settings)));
}

ApiResponse Api::record_sale(const Call& call) const {
  const auto id = listing_id_param(call);
  const SaleChanges changes = parse_sale_changes(call.json_body());
  return ok(to_json(store_.record_sale(id, changes, clock_())));
}

ApiResponse Api::fee_rates(const Call&) const { return ok(to_json(store_.fee_rates())); }

ApiResponse Api::save_fee_rates(const Call& call) const {
  const FeeRates rates = parse_fee_rates(call.json_body());
  return ok(to_json(store_.save_fee_rates(rates)));
}

// Photos

namespace {

Json photo_json(const PhotoInfo& photo) {
  Json j = Json::object();
  j["id"] = photo.id;
  j["url"] = photo_path(photo.id);
  j["width"] = photo.width;
  j["height"] = photo.height;
  j["bytes"] = photo.bytes;
  return j;
}

}  // namespace

ApiResponse Api::upload_photo(const Call& call) const {
  const PhotoUpload upload = store_.upload_photo(*call.body, call.request->content_type, clock_());
  return with_status(upload.created ? 201 : 200, photo_json(upload.photo));
}

ApiResponse Api::get_photo(const Call& call) const {
  PhotoSize size = PhotoSize::Display;
  std::string size_name = "display";
  if (auto v = call.query_value("size")) {
    if (*v == "thumb") {
      size = PhotoSize::Thumb;
    } else if (*v == "original") {
      size = PhotoSize::Original;
    } else if (*v != "display") {
      throw bad_request("size must be one of thumb, display, original");
    }
    size_name = *v;
  }
  const std::string& id = call.param("photo");
  // A photo never changes under its id, so its ETag is the id and the size.
  const std::string etag = "\"" + id + "-" + size_name + "\"";
  ApiResponse response;
  response.headers = {{"ETag", etag}, {"Cache-Control", "private, max-age=31536000, immutable"}};
  if (call.request->if_none_match.find(etag) != std::string::npos) {
    response.status = 304;
    response.content_type = "image/webp";
    return response;
  }
  auto file = store_.photo(id, size);
  if (!file) throw not_found("Photo not found");
  response.content_type = file->content_type;
  response.text = std::move(file->bytes);
  return response;
}

ApiResponse Api::delete_photo(const Call& call) const {
  store_.delete_photo(call.param("photo"));
  Json body = Json::object();
  body["id"] = call.param("photo");
  return ok(std::move(body));
}

}  // namespace pw
