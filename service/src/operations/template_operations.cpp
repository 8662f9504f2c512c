// Templates, settings and fee rates: each change loads, asks its rule
// (rules/templates.h), and saves, in one transaction.
#include "records/errors.h"
#include "store/store.h"

namespace pw {

namespace {

ListingTemplate existing_template(StoreTransaction& tx, std::int64_t id) {
  auto found = tx.listing_template(id);
  if (!found) throw not_found("Template not found");
  return *found;
}

ListingTemplate saved(StoreTransaction& tx, const ListingTemplate& t) {
  tx.save_template(t);
  return existing_template(tx, t.id);
}

}  // namespace

ListingTemplate Store::create_template(const NewTemplate& t, Millis now) {
  return transaction([&](StoreTransaction& tx) { return tx.insert_template(t, now); });
}

ListingTemplate Store::update_template(std::int64_t id, const TemplateChanges& changes, Millis now) {
  return transaction(
      [&](StoreTransaction& tx) { return saved(tx, edit_template(existing_template(tx, id), changes, now)); });
}

ListingTemplate Store::delete_template(std::int64_t id) {
  return transaction([&](StoreTransaction& tx) {
    ListingTemplate t = existing_template(tx, id);
    tx.remove_template(id);
    return t;
  });
}

ListingTemplate Store::toggle_template(std::int64_t id, Millis now) {
  return transaction(
      [&](StoreTransaction& tx) { return saved(tx, toggle_template_active(existing_template(tx, id), now)); });
}

Settings Store::save_settings(const Settings& settings) {
  return transaction([&](StoreTransaction& tx) {
    tx.save_settings(settings);
    return tx.settings();
  });
}

FeeRates Store::save_fee_rates(const FeeRates& rates) {
  return transaction([&](StoreTransaction& tx) {
    tx.save_fee_rates(rates);
    return tx.fee_rates();
  });
}

}  // namespace pw
