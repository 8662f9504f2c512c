// What a local change owes the marketplaces. Each function runs inside the
// transaction of the change itself, so the change and its remote step are
// stored together or not at all: a step is never lost to a crash between
// the two, and never queued for a change that was rolled back.
#pragma once

#include <optional>
#include <string>

#include "records/records.h"
#include "store/store.h"

namespace pw::sync {

// Marketplaces with a connector (a public seller API): their steps go to
// the outbox once connected. Every other marketplace is worked by hand.
bool has_connector(Marketplace marketplace);

// "PW-42": the SKU a listing is published under, the same on every attempt,
// so that a retry finds what an earlier attempt made.
std::string sku_of(std::int64_t listing);
std::optional<std::int64_t> listing_of_sku(std::string_view sku);

// Why a publish cannot go to the marketplace yet (eBay needs a category),
// or nothing. Thrown by the caller as a 409.
std::optional<std::string> publish_refusal(StoreTransaction& tx, const Listing& listing);

// After the listing was published or relisted (PUBLISH), repriced (REVISE)
// or ended by the user (END): the remote step for a connected marketplace.
void after_local_change(StoreTransaction& tx, const Listing& listing, RemoteAction action, Millis now);

// Before a live listing is deleted: its END on a connected marketplace, so
// that what is gone here cannot sell there.
void before_deleted(StoreTransaction& tx, const Listing& listing, Millis now);

// After a sale ended `ended` (inventory sync): its END, on a connected
// marketplace, else a task to end it by hand.
void after_ended_by_sale(StoreTransaction& tx, const Listing& ended, Millis now);

}  // namespace pw::sync
