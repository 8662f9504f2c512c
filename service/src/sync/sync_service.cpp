#include "sync/sync_service.h"

#include <sodium.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "http/api.h"
#include "marketplaces/ebay/ebay_connector.h"
#include "operations/listing_operations.h"
#include "records/errors.h"
#include "records/field_rules.h"
#include "records/photos.h"
#include "rules/money.h"
#include "sync/outbox.h"

namespace pw::sync {

namespace {

// A poll reads again the last two minutes of the one before: an order
// changed while that poll ran is not missed, and one read twice is
// recognised by its id.
constexpr Millis kPollOverlap = 2 * 60'000;
// A step is tried again after 2 s, 4 s, 8 s, ... up to 15 minutes, each
// delay moved by up to a fifth either way so that retries of many steps
// do not arrive together.
constexpr Millis kFirstRetry = 2'000;
constexpr Millis kLongestRetry = 15 * 60'000;
// While a connection needs the seller (a new consent), its steps wait.
constexpr Millis kWaitForConsent = 60'000;

std::string random_hex(std::size_t bytes) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
  hex.pop_back();
  return hex;
}

Millis retry_delay(int attempts, std::optional<Millis> asked) {
  const double base = std::min<double>(static_cast<double>(kLongestRetry),
                                       static_cast<double>(kFirstRetry) * std::pow(2.0, std::max(0, attempts - 1)));
  thread_local std::mt19937 random{std::random_device{}()};
  const double jitter = std::uniform_real_distribution<double>(0.8, 1.2)(random);
  const auto delay = static_cast<Millis>(base * jitter);
  return asked ? std::max(*asked, delay) : delay;
}

std::string marketplace_name(Marketplace m) { return std::string(label(m)); }

// A query member of an address: "code" in "https://x/y?state=1&code=v%5E1".
std::optional<std::string> query_member(const std::string& address, std::string_view name) {
  const auto question = address.find('?');
  if (question == std::string::npos) return std::nullopt;
  std::string_view query(address);
  query.remove_prefix(question + 1);
  if (const auto hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const auto eq = pair.find('=');
    if (pair.substr(0, eq) == name && eq != std::string_view::npos) {
      std::string value;
      const std::string_view raw = pair.substr(eq + 1);
      for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '+') {
          value += ' ';
        } else if (raw[i] == '%' && i + 2 < raw.size() && std::isxdigit(static_cast<unsigned char>(raw[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
          value += static_cast<char>(std::stoi(std::string(raw.substr(i + 1, 2)), nullptr, 16));
          i += 2;
        } else {
          value += raw[i];
        }
      }
      return value;
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

// What the seller typed into the connect dialog: one line of visible text.
std::string checked_key(const std::string& value, const char* name) {
  const std::string_view text = trimmed(value);
  if (text.empty()) throw bad_request(std::string(name) + " is required");
  if (text.size() > 512) throw bad_request(std::string(name) + " must be at most 512 characters");
  for (const unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) throw bad_request(std::string(name) + " must be one line of text");
  }
  return std::string(text);
}

// The error a screen shows when the marketplace refused or could not be
// reached: its words, as a bad gateway's.
RequestError remote_failure(const RemoteError& e) { return {502, e.what()}; }

std::string step_done_text(RemoteAction action, Marketplace m, const Listing& listing) {
  switch (action) {
    case RemoteAction::Publish:
      return "Published on " + marketplace_name(m);
    case RemoteAction::Revise:
      return "Price changed on " + marketplace_name(m) + " to $" + money_text(listing.price);
    case RemoteAction::End:
      return "Ended on " + marketplace_name(m);
  }
  return "Synced with " + marketplace_name(m);
}

}  // namespace

SyncService::SyncService(Store& store, SecretBox secrets, std::vector<std::unique_ptr<Connector>> connectors,
                         Clock clock, SyncOptions options)
    : store_(store),
      secrets_(std::move(secrets)),
      connectors_(std::move(connectors)),
      clock_(std::move(clock)),
      options_(std::move(options)) {}

SyncService::~SyncService() { stop(); }

std::vector<std::unique_ptr<Connector>> SyncService::product_connectors(const SyncOptions& options) {
  std::vector<std::unique_ptr<Connector>> connectors;
  std::optional<std::string> ebay;
  if (auto found = options.endpoints.find(Marketplace::Ebay); found != options.endpoints.end()) ebay = found->second;
  connectors.push_back(marketplaces::make_ebay_connector(ebay));
  return connectors;
}

Connector* SyncService::connector(Marketplace marketplace) const {
  for (const auto& c : connectors_) {
    if (c->marketplace() == marketplace) return c.get();
  }
  return nullptr;
}

int SyncService::poll_seconds(const Connector& connector) const {
  return options_.poll_seconds.value_or(connector.default_poll_seconds());
}

// ---- the secrets ------------------------------------------------------------

Connection SyncService::opened(const StoredConnection& stored) const {
  Connection c;
  c.marketplace = stored.marketplace;
  c.environment = stored.environment;
  c.client_id = stored.client_id;
  c.ru_name = stored.ru_name;
  c.shop = stored.shop;
  c.account_name = stored.account_name;
  c.account_setup = stored.account_setup;
  if (!stored.sealed_secrets.empty()) {
    const Json secrets = Json::parse(secrets_.open(stored.sealed_secrets));
    c.client_secret = secrets.value("clientSecret", "");
    c.refresh_token = secrets.value("refreshToken", "");
    c.access_token = secrets.value("accessToken", "");
    c.access_token_expires_at = secrets.value("accessTokenExpiresAt", Millis{0});
    c.refresh_token_expires_at = secrets.value("refreshTokenExpiresAt", Millis{0});
  }
  return c;
}

void SyncService::seal_into(const Connection& c, StoredConnection& stored) const {
  const Json secrets = {{"clientSecret", c.client_secret},
                        {"refreshToken", c.refresh_token},
                        {"accessToken", c.access_token},
                        {"accessTokenExpiresAt", c.access_token_expires_at},
                        {"refreshTokenExpiresAt", c.refresh_token_expires_at}};
  stored.sealed_secrets = secrets_.seal(secrets.dump());
  stored.account_setup = c.account_setup;
  if (!c.account_name.empty()) stored.account_name = c.account_name;
}

void SyncService::keep_changes(const Connection& connection) {
  if (!connection.changed) return;
  store_.transaction([&](StoreTransaction& tx) {
    auto stored = tx.connection(connection.marketplace);
    // Disconnected meanwhile: the tokens go with the connection.
    if (!stored || stored->client_id != connection.client_id) return;
    seal_into(connection, *stored);
    tx.save_connection(*stored);
  });
}

void SyncService::note_failure(Marketplace marketplace, const RemoteError& error) {
  const Millis now = clock_();
  store_.transaction([&](StoreTransaction& tx) {
    auto stored = tx.connection(marketplace);
    if (!stored) return;
    stored->last_error_at = now;
    stored->last_error = error.what();
    if (error.kind() == RemoteError::Kind::Unauthorized) stored->status = ConnectionStatus::NeedsAttention;
    tx.save_connection(*stored);
  });
  log_line("sync: " + marketplace_name(marketplace) + ": " + error.what());
}

// ---- what the screens read and do ------------------------------------------------

ConnectionEntry SyncService::entry_of(Marketplace marketplace, const std::optional<StoredConnection>& stored,
                                      const std::array<OperationCounts, code_count<Marketplace>()>& counts) const {
  ConnectionEntry e;
  e.marketplace = marketplace;
  const Connector* c = connector(marketplace);
  e.api = c != nullptr;
  e.operations = counts[static_cast<std::size_t>(marketplace)];
  if (c) e.poll_seconds = poll_seconds(*c);
  if (stored) {
    e.status = stored->status;
    if (!stored->account_name.empty()) e.account_name = stored->account_name;
    if (!stored->environment.empty()) e.environment = stored->environment;
    e.last_sync_at = stored->last_sync_at;
    e.last_error_at = stored->last_error_at;
    e.last_error = stored->last_error;
  }
  return e;
}

std::vector<ConnectionEntry> SyncService::connections() {
  const auto stored = store_.connections();
  const auto counts = store_.operation_counts();
  std::vector<ConnectionEntry> entries;
  for (std::size_t i = 0; i < code_count<Marketplace>(); ++i) {
    const auto m = static_cast<Marketplace>(i);
    std::optional<StoredConnection> found;
    for (const auto& s : stored) {
      if (s.marketplace == m) found = s;
    }
    entries.push_back(entry_of(m, found, counts));
  }
  return entries;
}

ConnectionEntry SyncService::connect(Marketplace marketplace, const ConnectRequest& request) {
  Connector* c = connector(marketplace);
  if (!c) {
    throw conflict(marketplace_name(marketplace) +
                   " has no connection here: its listings are worked by hand, and Activity lists what to do there");
  }
  Connection connection;
  connection.marketplace = marketplace;
  if (marketplace == Marketplace::Ebay) {
    if (request.environment != "sandbox" && request.environment != "production") {
      throw bad_request("environment must be sandbox or production");
    }
    connection.environment = request.environment;
    connection.client_id = checked_key(request.client_id, "clientId");
    connection.client_secret = checked_key(request.client_secret, "clientSecret");
    connection.ru_name = checked_key(request.ru_name, "ruName");
    Json setup = Json::object();
    if (request.postal_code) setup["postalCode"] = checked_key(*request.postal_code, "postalCode");
    const std::string country = request.country ? checked_key(*request.country, "country") : "US";
    if (country.size() != 2 || !std::isupper(static_cast<unsigned char>(country[0])) ||
        !std::isupper(static_cast<unsigned char>(country[1]))) {
      throw bad_request("country must be a two-letter code such as US");
    }
    setup["country"] = country;
    connection.account_setup = setup.dump();
  }
  const std::string state = random_hex(16);
  const std::string consent_url = c->consent_url(connection, state);
  StoredConnection stored;
  stored.marketplace = marketplace;
  stored.status = ConnectionStatus::NeedsAttention;
  stored.environment = connection.environment;
  stored.client_id = connection.client_id;
  stored.ru_name = connection.ru_name;
  stored.consent_state = state;
  seal_into(connection, stored);
  store_.transaction([&](StoreTransaction& tx) { tx.save_connection(stored); });
  ConnectionEntry entry = entry_of(marketplace, stored, store_.operation_counts());
  entry.last_error = "Waiting for the consent on " + marketplace_name(marketplace);
  entry.consent_url = consent_url;
  return entry;
}

ConnectionEntry SyncService::complete_consent(Marketplace marketplace, const std::optional<std::string>& redirect_url,
                                              const std::optional<std::string>& code_given) {
  Connector* c = connector(marketplace);
  if (!c) throw conflict(marketplace_name(marketplace) + " has no connection here");
  auto stored = store_.transaction([&](StoreTransaction& tx) { return tx.connection(marketplace); });
  if (!stored || !stored->consent_state) {
    throw conflict("Start Connect for " + marketplace_name(marketplace) + " first: no consent is awaited");
  }
  std::string code;
  if (redirect_url) {
    if (auto refused = query_member(*redirect_url, "error")) {
      throw bad_request(marketplace_name(marketplace) + " did not give its consent (" + *refused + ")");
    }
    const auto found = query_member(*redirect_url, "code");
    if (!found || found->empty()) {
      throw bad_request("The address holds no consent code: paste the whole address your browser landed on");
    }
    const auto state = query_member(*redirect_url, "state");
    if (!state || *state != *stored->consent_state) {
      throw bad_request("The address belongs to another consent: start Connect again and use its page");
    }
    code = *found;
  } else if (code_given && !code_given->empty()) {
    code = *code_given;
  } else {
    throw bad_request("redirectUrl or code is required");
  }
  Connection connection = opened(*stored);
  const Millis now = clock_();
  try {
    c->complete_consent(connection, code, now);
  } catch (const RemoteError& e) {
    if (e.kind() == RemoteError::Kind::Transient) throw RequestError(502, e.what());
    throw bad_request(e.what());
  }
  const StoredConnection connected = store_.transaction([&](StoreTransaction& tx) {
    auto current = tx.connection(marketplace);
    if (!current || current->consent_state != stored->consent_state) {
      throw conflict("Connect was started again meanwhile: use the newest consent page");
    }
    seal_into(connection, *current);
    current->status = ConnectionStatus::Connected;
    current->consent_state.reset();
    current->last_error.reset();
    current->last_error_at.reset();
    // Sales from now on: older orders were never this service's to apply.
    current->poll_cursor = now;
    tx.save_connection(*current);
    return *current;
  });
  return entry_of(marketplace, connected, store_.operation_counts());
}

void SyncService::request_sync(Marketplace marketplace) {
  if (!connector(marketplace)) throw conflict(marketplace_name(marketplace) + " has no connection here");
  store_.transaction([&](StoreTransaction& tx) {
    auto stored = tx.connection(marketplace);
    if (!stored || stored->status == ConnectionStatus::NotConnected) {
      throw conflict(marketplace_name(marketplace) + " is not connected");
    }
    stored->poll_requested = true;
    tx.save_connection(*stored);
  });
  wake();
}

ConnectionEntry SyncService::disconnect(Marketplace marketplace) {
  if (!connector(marketplace)) throw conflict(marketplace_name(marketplace) + " has no connection here");
  store_.transaction([&](StoreTransaction& tx) { tx.remove_connection(marketplace); });
  return entry_of(marketplace, std::nullopt, store_.operation_counts());
}

template <typename Ask>
auto SyncService::ask_categories(Marketplace marketplace, Ask&& ask) {
  Connector* c = connector(marketplace);
  if (!c || !c->capabilities().categories) throw conflict(marketplace_name(marketplace) + " has no categories here");
  const auto stored = store_.transaction([&](StoreTransaction& tx) { return tx.connection(marketplace); });
  if (!stored || stored->status != ConnectionStatus::Connected) {
    throw conflict(marketplace_name(marketplace) + " is not connected");
  }
  Connection connection = opened(*stored);
  try {
    auto found = ask(*c, connection);
    keep_changes(connection);
    return found;
  } catch (const RemoteError& e) {
    keep_changes(connection);
    if (e.kind() == RemoteError::Kind::Unauthorized) note_failure(marketplace, e);
    throw remote_failure(e);
  }
}

std::vector<CategorySuggestion> SyncService::categories(Marketplace marketplace, const std::string& title) {
  return ask_categories(marketplace, [&](Connector& c, Connection& connection) {
    return c.suggest_categories(connection, title, clock_());
  });
}

std::vector<RequiredSpecific> SyncService::specifics(Marketplace marketplace, const std::string& category_id) {
  return ask_categories(marketplace, [&](Connector& c, Connection& connection) {
    return c.required_specifics(connection, category_id, clock_());
  });
}

RemoteOperation SyncService::retry(std::int64_t id) {
  auto retried = store_.transaction([&](StoreTransaction& tx) {
    auto operation = tx.operation(id);
    if (!operation) throw not_found("Operation not found");
    if (operation->state != OperationState::Failed) throw conflict("Only a failed operation can be retried");
    operation->state = OperationState::Pending;
    operation->attempts = 0;
    operation->next_attempt_at = clock_();
    tx.save_operation(*operation);
    if (auto listing = tx.listing(operation->listing)) {
      listing->sync_state = SyncState::Pending;
      listing->sync_error.reset();
      tx.save_sync(*listing);
    }
    return *operation;
  });
  wake();
  return retried;
}

Task SyncService::complete_task(std::int64_t id) {
  return store_.transaction([&](StoreTransaction& tx) {
    auto task = tx.task(id);
    if (!task) throw not_found("Task not found");
    if (!task->done_at) {
      task->done_at = clock_();
      tx.save_task(*task);
    }
    return *task;
  });
}

Alert SyncService::dismiss_alert(std::int64_t id) {
  return store_.transaction([&](StoreTransaction& tx) {
    auto alert = tx.alert(id);
    if (!alert) throw not_found("Alert not found");
    if (!alert->dismissed_at) {
      alert->dismissed_at = clock_();
      tx.save_alert(*alert);
    }
    return *alert;
  });
}

// ---- the worker ------------------------------------------------------------

int SyncService::deliver_due() {
  int tried = 0;
  while (true) {
    const Millis now = clock_();
    const auto claimed = store_.transaction(
        [&](StoreTransaction& tx) { return tx.claim_operations(now, now + options_.claim_millis, 8); });
    if (claimed.empty()) return tried;
    for (const RemoteOperation& operation : claimed) {
      deliver(operation);
      ++tried;
    }
  }
}

void SyncService::deliver(const RemoteOperation& operation) {
  const Millis now = clock_();
  Connector* c = connector(operation.marketplace);
  const auto stored = store_.transaction([&](StoreTransaction& tx) { return tx.connection(operation.marketplace); });
  const auto listing = store_.listing(operation.listing);

  // What becomes of the step, written with the listing's state in one transaction.
  auto finish = [&](OperationState state, std::optional<std::string> error, std::optional<Millis> next_attempt,
                    const std::optional<Published>& published, bool counts_as_attempt) {
    store_.transaction([&](StoreTransaction& tx) {
      auto current = tx.operation(operation.id);
      if (!current || current->state != OperationState::Pending) return;
      current->state = state;
      if (counts_as_attempt) ++current->attempts;
      current->last_error = error;
      if (next_attempt) current->next_attempt_at = *next_attempt;
      if (state == OperationState::Done) current->done_at = now;
      if (published) current->external_id = published->external_id;
      tx.save_operation(*current);
      auto l = tx.listing(operation.listing);
      if (!l) return;
      if (published) {
        l->external_id = published->external_id;
        if (!published->url.empty()) l->external_url = published->url;
      }
      if (state == OperationState::Done) {
        l->sync_state = SyncState::Synced;
        l->sync_error.reset();
        tx.save_sync(*l);
        tx.record(l->id, {now, ListingEventKind::Synced, step_done_text(operation.action, operation.marketplace, *l)});
      } else if (state == OperationState::Failed) {
        l->sync_state = SyncState::Failed;
        l->sync_error = error;
        tx.save_sync(*l);
        tx.record(l->id, {now, ListingEventKind::SyncFailed, marketplace_name(operation.marketplace) + ": " +
                                                                 error.value_or("the step failed")});
      } else if (published) {
        tx.save_sync(*l);
      }
    });
  };

  if (!c || !stored || stored->status == ConnectionStatus::NotConnected) {
    finish(OperationState::Failed, marketplace_name(operation.marketplace) + " is not connected", std::nullopt,
           std::nullopt, true);
    return;
  }
  if (stored->status == ConnectionStatus::NeedsAttention) {
    finish(OperationState::Pending, stored->last_error, now + kWaitForConsent, std::nullopt, false);
    return;
  }
  if (!listing && operation.action != RemoteAction::End) {
    finish(OperationState::Done, std::nullopt, std::nullopt, std::nullopt, true);  // deleted: nothing left to send
    return;
  }

  RemoteListing remote;
  remote.id = operation.listing;
  remote.sku = sku_of(operation.listing);
  remote.idempotency_key = operation.idempotency_key;
  remote.external_id = listing && listing->external_id ? listing->external_id : operation.external_id;
  if (listing) {
    remote.listing_id = listing->listing_id;
    remote.title = listing->title;
    remote.description = listing->description.value_or("");
    remote.price = listing->price;
    remote.condition = listing->condition;
    remote.format = listing->format;
    remote.category_id = listing->category_id;
    if (listing->item_specifics) {
      for (const auto& [name, value] : *listing->item_specifics) remote.item_specifics.push_back({name, value});
    }
    if (operation.action == RemoteAction::Publish && listing->photo_urls) {
      for (const std::string& address : *listing->photo_urls) {
        RemotePhoto photo;
        if (auto id = photo_id_of(address)) {
          auto file = store_.photo(*id, PhotoSize::Display);
          if (!file) continue;
          photo.bytes = std::move(file->bytes);
          photo.content_type = file->content_type;
        } else {
          photo.web_address = address;
        }
        remote.photos.push_back(std::move(photo));
      }
    }
  }

  Connection connection = opened(*stored);
  try {
    std::optional<Published> published;
    switch (operation.action) {
      case RemoteAction::Publish:
        published = c->publish(connection, remote, now);
        break;
      case RemoteAction::Revise:
        c->revise_price(connection, remote, now);
        break;
      case RemoteAction::End:
        c->end(connection, remote, now);
        break;
    }
    keep_changes(connection);
    finish(OperationState::Done, std::nullopt, std::nullopt, published, true);
  } catch (const RemoteError& e) {
    keep_changes(connection);
    switch (e.kind()) {
      case RemoteError::Kind::Unauthorized:
        note_failure(operation.marketplace, e);
        finish(OperationState::Pending, e.what(), now + kWaitForConsent, std::nullopt, false);
        break;
      case RemoteError::Kind::Refused:
        log_line("sync: " + marketplace_name(operation.marketplace) + " refused " +
                 std::string(code(operation.action)) + " of listing " + std::to_string(operation.listing) + ": " +
                 e.what());
        finish(OperationState::Failed, e.what(), std::nullopt, std::nullopt, true);
        break;
      case RemoteError::Kind::Transient:
        if (operation.attempts + 1 >= options_.max_attempts) {
          finish(OperationState::Failed,
                 marketplace_name(operation.marketplace) + " did not take it after " +
                     std::to_string(operation.attempts + 1) + " attempts: " + e.what(),
                 std::nullopt, std::nullopt, true);
        } else {
          finish(OperationState::Pending, e.what(), now + retry_delay(operation.attempts + 1, e.retry_after()),
                 std::nullopt, true);
        }
        break;
    }
  } catch (const std::exception& e) {
    log_line("sync: " + marketplace_name(operation.marketplace) + " step " + std::to_string(operation.id) +
             " failed: " + e.what());
    finish(OperationState::Pending, "Internal error", now + retry_delay(operation.attempts + 1, std::nullopt),
           std::nullopt, true);
  }
}

// ---- the pollers ------------------------------------------------------------

bool SyncService::poll(Marketplace marketplace) {
  Connector* c = connector(marketplace);
  if (!c || !c->capabilities().poll_sales) return false;
  bool polled = false;
  store_.exclusively("poll:" + std::string(code(marketplace)), [&] {
    const auto stored = store_.transaction([&](StoreTransaction& tx) { return tx.connection(marketplace); });
    if (!stored || stored->status != ConnectionStatus::Connected) return;
    const Millis started = clock_();
    Connection connection = opened(*stored);
    try {
      const auto orders =
          c->sales_since(connection, std::max<Millis>(0, stored->poll_cursor - kPollOverlap), started);
      keep_changes(connection);
      for (const RemoteOrder& order : orders) apply_order(marketplace, order);
      store_.transaction([&](StoreTransaction& tx) {
        auto current = tx.connection(marketplace);
        if (!current || current->client_id != stored->client_id) return;
        current->poll_cursor = started;
        current->last_sync_at = clock_();
        current->last_error.reset();
        current->last_error_at.reset();
        current->poll_requested = false;
        tx.save_connection(*current);
      });
      polled = true;
    } catch (const RemoteError& e) {
      keep_changes(connection);
      note_failure(marketplace, e);
    }
  });
  if (polled) wake();  // a sale may have queued the ends of its item's other listings
  return polled;
}

void SyncService::apply_order(Marketplace marketplace, const RemoteOrder& order) {
  // A cancelled order sold nothing; it is not noted, so that if it is
  // ever read again uncancelled it still counts.
  if (order.cancelled) return;
  const Millis now = clock_();
  store_.transaction([&](StoreTransaction& tx) {
    const auto id = listing_of_sku(order.sku);
    const auto listing = id ? tx.listing(*id) : std::nullopt;
    if (!listing || listing->marketplace != marketplace) {
      tx.note_order(marketplace, order.order_id, std::nullopt, now);  // not a listing of ours
      return;
    }
    if (!tx.note_order(marketplace, order.order_id, listing->id, now)) return;  // applied by an earlier poll
    std::vector<std::int64_t> sold_before;
    for (const Listing& sibling : tx.item(listing->pwid)) {
      if (sibling.status == ListingStatus::Sold) sold_before.push_back(sibling.id);
    }
    if (!sold_before.empty()) {
      NewAlert alert;
      alert.pwid = listing->pwid;
      alert.listing_ids = sold_before;
      if (std::find(sold_before.begin(), sold_before.end(), listing->id) == sold_before.end()) {
        alert.listing_ids.push_back(listing->id);
      }
      alert.at = now;
      std::string earlier;
      const auto first_sold = tx.listing(sold_before.front());
      if (auto earlier_order = tx.order_of(sold_before.front())) {
        earlier = "order " + *earlier_order + " on " + marketplace_name(first_sold->marketplace);
      } else {
        earlier = "a sale marked on " + marketplace_name(first_sold->marketplace) + " (" + first_sold->listing_id + ")";
      }
      alert.detail = "Sold twice: " + earlier + " and order " + order.order_id + " on " + marketplace_name(marketplace);
      tx.add_alert(alert);
      log_line("sync: " + alert.detail);
      return;
    }
    Sale sale;
    sale.sold_price = whole_cents(order.price);
    if (!order.buyer.empty()) sale.sold_to = order.buyer;
    sale.sold_at = order.sold_at ? order.sold_at : now;
    if (order.fees) sale.fees = whole_cents(*order.fees);
    operations::sell_listing(tx, listing->id, sale, now, operations::SaleSource::Marketplace);
  });
}

// ---- the threads ------------------------------------------------------------

void SyncService::run_once() {
  for (const auto& c : connectors_) {
    if (c->capabilities().poll_sales) poll(c->marketplace());
  }
  deliver_due();
}

void SyncService::wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  wakeup_.notify_all();
}

void SyncService::start() {
  std::lock_guard lock(mutex_);
  if (!threads_.empty()) return;
  stopping_ = false;
  threads_.emplace_back([this] { run_worker(); });
  threads_.emplace_back([this] { run_pollers(); });
}

void SyncService::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wakeup_.notify_all();
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
}

void SyncService::run_worker() {
  while (true) {
    try {
      deliver_due();
    } catch (const std::exception& e) {
      log_line(std::string("sync: the outbox worker failed: ") + e.what());
    }
    std::unique_lock lock(mutex_);
    // Another instance's steps, and retries coming due, are found by
    // looking again each second.
    wakeup_.wait_for(lock, std::chrono::seconds(1), [&] { return stopping_ || woken_; });
    if (stopping_) return;
    woken_ = false;
  }
}

void SyncService::run_pollers() {
  while (true) {
    std::vector<StoredConnection> stored_connections;
    try {
      stored_connections = store_.connections();
    } catch (const std::exception& e) {
      log_line(std::string("sync: the connections cannot be read: ") + e.what());
    }
    for (const auto& c : connectors_) {
      if (!c->capabilities().poll_sales) continue;
      try {
        const Marketplace m = c->marketplace();
        const StoredConnection* stored = nullptr;
        for (const auto& s : stored_connections) {
          if (s.marketplace == m) stored = &s;
        }
        if (!stored || stored->status != ConnectionStatus::Connected) continue;
        // Due by the last poll any instance made, so that several instances
        // poll as often as one.
        const Millis last = stored->last_sync_at.value_or(0);
        const Millis due = std::max(last, stored->last_error_at.value_or(0)) + poll_seconds(*c) * Millis{1000};
        if (stored->poll_requested || clock_() >= due) poll(m);
      } catch (const std::exception& e) {
        log_line(std::string("sync: a poll failed: ") + e.what());
      }
    }
    std::unique_lock lock(mutex_);
    wakeup_.wait_for(lock, std::chrono::milliseconds(500), [&] { return stopping_; });
    if (stopping_) return;
  }
}

}  // namespace pw::sync
