// Recording a pallet's cost, changing it and letting it go. What a pallet
// earned is read, not stored: rules/profit.h works it out from the listings.
#include "records/errors.h"
#include "store/store.h"

namespace pw {

PalletRecord Store::create_pallet(const PalletRecord& pallet, Millis now) {
  return transaction([&](StoreTransaction& tx) {
    if (tx.pallet(pallet.code)) throw conflict("A pallet with the code " + pallet.code + " is recorded already");
    PalletRecord stored = pallet;
    stored.created_at = stored.updated_at = now;
    tx.save_pallet(stored);
    return stored;
  });
}

PalletRecord Store::update_pallet(const std::string& code, const PalletChanges& changes, Millis now) {
  return transaction([&](StoreTransaction& tx) {
    auto pallet = tx.pallet(code);
    if (!pallet) throw not_found("Pallet not found");
    if (changes.name) pallet->name = *changes.name;
    if (changes.supplier) pallet->supplier = *changes.supplier;
    if (changes.purchased_at) pallet->purchased_at = *changes.purchased_at;
    if (changes.total_cost) pallet->total_cost = *changes.total_cost;
    if (changes.split) pallet->split = *changes.split;
    pallet->updated_at = now;
    tx.save_pallet(*pallet);
    return *pallet;
  });
}

PalletRecord Store::delete_pallet(const std::string& code) {
  return transaction([&](StoreTransaction& tx) {
    auto pallet = tx.pallet(code);
    if (!pallet) throw not_found("Pallet not found");
    tx.remove_pallet(code);
    return *pallet;
  });
}

}  // namespace pw
