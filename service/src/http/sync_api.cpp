// The API of the marketplace connections: connect and consent, sync now,
// disconnect, eBay's categories, and the outbox, tasks and alerts the
// screens list. The work itself is sync::SyncService's.
#include <charconv>

#include "http/api.h"
#include "http/api_call.h"
#include "records/errors.h"
#include "sync/sync_service.h"

namespace pw {

namespace {

Marketplace marketplace_param(const Api::Call& call) {
  if (auto m = parse_code<Marketplace>(call.param("marketplace"))) return *m;
  throw not_found("Unknown marketplace: " + call.param("marketplace") + " (one of " + code_list<Marketplace>() + ")");
}

// The dispatcher has checked the form of the id already.
std::int64_t id_param(const Api::Call& call, const char* name, const char* not_found_message) {
  if (auto id = parse_id(call.param(name))) return *id;
  throw not_found(not_found_message);
}

void put_time(Json& j, const char* name, const std::optional<Millis>& at) {
  if (at) j[name] = iso_timestamp(*at);
}

Json connection_json(const sync::ConnectionEntry& e) {
  Json j = Json::object();
  j["marketplace"] = code(e.marketplace);
  j["kind"] = e.api ? "API" : "MANUAL";
  j["status"] = code(e.status);
  if (e.account_name) j["accountName"] = *e.account_name;
  if (e.environment) j["environment"] = *e.environment;
  put_time(j, "lastSyncAt", e.last_sync_at);
  if (e.last_error) {
    j["lastError"] = {{"at", iso_timestamp(e.last_error_at.value_or(0))}, {"message", *e.last_error}};
    if (!e.last_error_at) j["lastError"].erase("at");
  }
  j["pendingOperations"] = e.operations.pending;
  j["failedOperations"] = e.operations.failed;
  if (e.poll_seconds) j["pollSeconds"] = *e.poll_seconds;
  if (e.consent_url) j["consentUrl"] = *e.consent_url;
  return j;
}

Json operation_json(const RemoteOperation& o, const std::optional<Listing>& listing = std::nullopt) {
  Json j = Json::object();
  j["id"] = id_text(o.id);
  j["listingId"] = id_text(o.listing);
  j["marketplace"] = code(o.marketplace);
  j["action"] = code(o.action);
  j["state"] = code(o.state);
  j["attempts"] = o.attempts;
  if (o.state == OperationState::Pending) j["nextAttemptAt"] = iso_timestamp(o.next_attempt_at);
  if (o.last_error) j["lastError"] = *o.last_error;
  j["createdAt"] = iso_timestamp(o.created_at);
  put_time(j, "doneAt", o.done_at);
  if (listing) j["listingTitle"] = listing->title;
  return j;
}

// A marketplace's page for a listing worked by hand, when nothing better is known.
const char* seller_page(Marketplace m) {
  switch (m) {
    case Marketplace::Ebay:
      return "https://www.ebay.com/sh/lst/active";
    case Marketplace::Amazon:
      return "https://sellercentral.amazon.com/inventory";
    case Marketplace::Whatnot:
      return "https://www.whatnot.com/dashboard";
    case Marketplace::Mercari:
      return "https://www.mercari.com/mypage/listings/";
    case Marketplace::Facebook:
      return "https://www.facebook.com/marketplace/you/selling";
    case Marketplace::Shopify:
      return "https://admin.shopify.com/products";
    case Marketplace::Other:
      return "";
  }
  return "";
}

Json task_json(const Task& t, const std::optional<Listing>& listing) {
  Json j = Json::object();
  j["id"] = id_text(t.id);
  j["listingId"] = id_text(t.listing);
  j["marketplace"] = code(t.marketplace);
  j["action"] = code(t.action);
  j["reason"] = t.reason;
  j["createdAt"] = iso_timestamp(t.created_at);
  put_time(j, "doneAt", t.done_at);
  if (listing) j["listingTitle"] = listing->title;
  const std::string page = listing && listing->external_url ? *listing->external_url : seller_page(t.marketplace);
  if (!page.empty()) j["marketplaceUrl"] = page;
  return j;
}

Json alert_json(const Alert& a) {
  Json j = Json::object();
  j["id"] = id_text(a.id);
  j["kind"] = code(a.kind);
  j["pwid"] = a.pwid;
  Json ids = Json::array();
  for (auto id : a.listing_ids) ids.push_back(id_text(id));
  j["listingIds"] = ids;
  j["at"] = iso_timestamp(a.at);
  j["detail"] = a.detail;
  return j;
}

// Reads an optional text member of a connect body; anything but text is refused.
std::optional<std::string> text_member(const Json& body, const char* name) {
  if (!body.contains(name) || body[name].is_null()) return std::nullopt;
  if (!body[name].is_string()) throw bad_request(std::string(name) + " must be a text");
  return body[name].get<std::string>();
}

}  // namespace

sync::SyncService& Api::sync() const {
  if (!sync_) throw RequestError(503, "Marketplace connections are not running in this service");
  return *sync_;
}

ApiResponse Api::list_connections(const Call&) const {
  Json list = Json::array();
  for (const auto& entry : sync().connections()) list.push_back(connection_json(entry));
  return answer(200, std::move(list));
}

ApiResponse Api::connect(const Call& call) const {
  const Marketplace marketplace = marketplace_param(call);
  const Json body = call.json_body();
  sync::ConnectRequest request;
  if (marketplace == Marketplace::Ebay) {
    only_members(body, {"environment", "clientId", "clientSecret", "ruName", "postalCode", "country"});
    request.environment = text_member(body, "environment").value_or("");
    request.client_id = text_member(body, "clientId").value_or("");
    request.client_secret = text_member(body, "clientSecret").value_or("");
    request.ru_name = text_member(body, "ruName").value_or("");
    request.postal_code = text_member(body, "postalCode");
    request.country = text_member(body, "country");
  } else {
    only_members(body, {"shop", "clientId", "clientSecret", "accessToken"});
    request.shop = text_member(body, "shop").value_or("");
    request.client_id = text_member(body, "clientId").value_or("");
    request.client_secret = text_member(body, "clientSecret").value_or("");
    request.access_token = text_member(body, "accessToken").value_or("");
  }
  return answer(200, connection_json(sync().connect(marketplace, request)));
}

ApiResponse Api::consent(const Call& call) const {
  const Marketplace marketplace = marketplace_param(call);
  const Json body = call.json_body();
  only_members(body, {"redirectUrl", "code"});
  return answer(200, connection_json(sync().complete_consent(marketplace, text_member(body, "redirectUrl"),
                                                             text_member(body, "code"))));
}

ApiResponse Api::sync_now(const Call& call) const {
  sync().request_sync(marketplace_param(call));
  return answer(202, {{"message", "Sync started"}});
}

ApiResponse Api::disconnect(const Call& call) const {
  return answer(200, connection_json(sync().disconnect(marketplace_param(call))));
}

ApiResponse Api::categories(const Call& call) const {
  const std::string* title = call.query_value("title");
  if (!title || title->find_first_not_of(" \t") == std::string::npos) throw bad_request("title is required");
  Json list = Json::array();
  for (const auto& c : sync().categories(marketplace_param(call), *title)) {
    list.push_back({{"id", c.id}, {"name", c.name}, {"path", c.path}});
  }
  return answer(200, {{"categories", std::move(list)}});
}

ApiResponse Api::category_specifics(const Call& call) const {
  Json list = Json::array();
  for (const auto& s : sync().specifics(marketplace_param(call), call.param("category"))) {
    list.push_back({{"name", s.name}, {"values", s.values}});
  }
  return answer(200, {{"specifics", std::move(list)}});
}

ApiResponse Api::list_operations(const Call& call) const {
  OperationFilter filter;
  if (const std::string* states = call.query_value("state")) {
    std::string_view rest = *states;
    while (true) {
      const auto comma = rest.find(',');
      const std::string_view one = rest.substr(0, comma);
      auto state = parse_code<OperationState>(one);
      if (!state) throw bad_request("state must list codes of " + code_list<OperationState>());
      filter.states.push_back(*state);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  if (const std::string* listing = call.query_value("listingId")) {
    auto id = parse_id(*listing);
    if (!id) throw bad_request("listingId must be a listing id");
    filter.listing = *id;
  }
  Json list = Json::array();
  for (const auto& o : store_.operations(filter)) list.push_back(operation_json(o, store_.listing(o.listing)));
  return answer(200, {{"operations", std::move(list)}});
}

ApiResponse Api::retry_operation(const Call& call) const {
  return answer(200, operation_json(sync().retry(id_param(call, "operation", "Operation not found"))));
}

ApiResponse Api::list_tasks(const Call&) const {
  Json list = Json::array();
  for (const auto& t : store_.open_tasks()) list.push_back(task_json(t, store_.listing(t.listing)));
  return answer(200, {{"tasks", std::move(list)}});
}

ApiResponse Api::complete_task(const Call& call) const {
  const Task task = sync().complete_task(id_param(call, "task", "Task not found"));
  return answer(200, task_json(task, store_.listing(task.listing)));
}

ApiResponse Api::list_alerts(const Call&) const {
  Json list = Json::array();
  for (const auto& a : store_.open_alerts()) list.push_back(alert_json(a));
  return answer(200, {{"alerts", std::move(list)}});
}

ApiResponse Api::dismiss_alert(const Call& call) const {
  return answer(200, alert_json(sync().dismiss_alert(id_param(call, "alert", "Alert not found"))));
}

}  // namespace pw
