// The demo data set: realistic listings on every marketplace over the last
// 90 days (drafts, live, ended, relisted and sold items, price drops) and the
// listing templates a reseller keeps. The same `now` and count always give
// the same data.
#pragma once

#include "store/store.h"
#include "records/time_text.h"

namespace pw {

inline constexpr int kDemoListings = 360;

// Fills the store if it is empty, in one transaction; returns false and
// changes nothing when it already holds data.
bool seed_demo(Store& store, Millis now, int listings = kDemoListings);

}  // namespace pw
