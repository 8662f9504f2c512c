// The service's request bodies: any JSON text in, a parsed record or a 400
// that says why out. Records that parse serialise and parse back to the same.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/errors.h"
#include "fuzz_check.h"
#include "records/records.h"

namespace {

using namespace pw;

// Compares member by member, prices with exact ==, so the round trip has to give back the very
// same double. A member added to NewListing must be added here and in stored(); otherwise losing
// it on the wire goes unnoticed.
bool same(const NewListing& a, const NewListing& b) {
  return a.pwid == b.pwid && a.internal_pallet_id == b.internal_pallet_id && a.marketplace == b.marketplace &&
         a.title == b.title && a.description == b.description && a.price == b.price &&
         a.original_price == b.original_price && a.condition == b.condition && a.format == b.format &&
         a.views == b.views && a.watchers == b.watchers && a.photo_urls == b.photo_urls &&
         a.external_url == b.external_url;
}

bool same(const NewTemplate& a, const NewTemplate& b) {
  return a.name == b.name && a.marketplace == b.marketplace && a.title_template == b.title_template &&
         a.description_template == b.description_template && a.default_shipping_price == b.default_shipping_price &&
         a.default_handling_time == b.default_handling_time && a.default_format == b.default_format &&
         a.default_condition == b.default_condition && a.best_offer_enabled == b.best_offer_enabled &&
         a.is_active == b.is_active && a.category_name == b.category_name;
}

// Settings are compared through their JSON, so a member that to_json leaves out takes no part in
// the comparison.
bool same(const Settings& a, const Settings& b) { return to_json(a) == to_json(b); }

// NaN already fails value >= 0; isfinite is there for positive infinity, which would pass it. Zero
// counts as an amount.
bool finite_amount(double value) { return std::isfinite(value) && value >= 0; }

// What a stored listing made from this request looks like on the wire.
Listing stored(const NewListing& n) {
  Listing l;
  l.id = 42;
  l.listing_id = "EBAY-20260209-000042";
  l.pwid = n.pwid;
  l.internal_pallet_id = n.internal_pallet_id;
  l.marketplace = n.marketplace;
  l.title = n.title;
  l.description = n.description;
  l.price = n.price;
  l.original_price = n.original_price;
  l.condition = n.condition;
  l.format = n.format;
  l.views = n.views;
  l.watchers = n.watchers;
  l.photo_urls = n.photo_urls;
  l.external_url = n.external_url;
  l.created_at = 1'770'645'791'512;
  l.updated_at = 1'770'645'791'512;
  return l;
}

// The wire record as a request body again: without what the service sets.
Json as_request(Json record) {
  // check_listing fills in the sale and the status, so these members are really there to remove.
  // Erasing a key the object lacks does nothing, which lets one list serve both listings and
  // templates.
  for (const char* member : {"id", "listingId", "status", "soldPrice", "soldTo", "createdAt", "updatedAt"}) {
    record.erase(member);
  }
  // Going through text makes the numbers and strings pass the writer and the parser, as a client's
  // body would; returning the object itself would exercise neither.
  return Json::parse(record.dump());
}

void check_listing(const NewListing& listing) {
  PW_FUZZ_CHECK(!listing.title.empty() && !listing.pwid.empty(), "title and pwid are present");
  PW_FUZZ_CHECK(finite_amount(listing.price), "price is a finite amount");
  if (listing.original_price) PW_FUZZ_CHECK(finite_amount(*listing.original_price), "originalPrice is an amount");
  PW_FUZZ_CHECK(listing.views >= 0 && listing.watchers.value_or(0) >= 0, "counts are not negative");

  Listing record = stored(listing);
  // A sold record with a price and a buyer makes both writers below emit the optional sale members
  // too. The title serves as the buyer, so text from the input has to be escaped there as well.
  record.status = ListingStatus::Sold;
  record.sold_price = listing.price;
  record.sold_to = listing.title;
  const Json wire = to_json(record);
  std::string fast;
  append_json(fast, record);
  // Byte equality covers member order, number format and escaping. Api answers listing lists and
  // imports with append_json and single listings with to_json, so a difference would give clients
  // two forms of one record.
  PW_FUZZ_CHECK(fast == wire.dump(), "the list writer writes exactly what the record's JSON holds");
  PW_FUZZ_CHECK(same(parse_new_listing(as_request(wire)), listing),
                "a parsed listing serialises and parses back to the same record");
}

void check_template(const NewTemplate& t) {
  PW_FUZZ_CHECK(!t.name.empty() && !t.title_template.empty(), "name and title template are present");
  if (t.default_shipping_price) PW_FUZZ_CHECK(finite_amount(*t.default_shipping_price), "shipping is an amount");
  ListingTemplate record;
  // The cast assigns just the NewTemplate part of the record; the members ListingTemplate adds are
  // set after it.
  static_cast<NewTemplate&>(record) = t;
  record.id = 7;
  record.created_at = 1'770'645'791'512;
  record.updated_at = record.created_at;
  PW_FUZZ_CHECK(same(parse_new_template(as_request(to_json(record))), t),
                "a parsed template serialises and parses back to the same record");
}

// New kinds go last, so that the kind byte of every stored input keeps its meaning.
enum class Body {
  NewListing,
  ListingChanges,
  Sale,
  Price,
  NewTemplate,
  TemplateChanges,
  Settings,
  CrossList,
  Batch,
  Import,
  // Count is the number of kinds, 10, and the divisor that turns an input's first byte into a
  // kind: 27 % 10 = 7 picks CrossList. It has to stay last, with new kinds going just before it.
  Count
};

// A batch that parses is one the store can run as asked: at most the limit
// of distinct ids, and a price or percent only for (and always for) a price change.
void check_batch(const ListingBatch& batch) {
  PW_FUZZ_CHECK(!batch.ids.empty() && batch.ids.size() <= kMaxBatchIds, "a batch names 1 to 1,000 listings");
  PW_FUZZ_CHECK(batch.id_texts.size() == batch.ids.size(), "every id keeps its text for the answer");
  std::vector<std::string> sorted = batch.id_texts;
  std::sort(sorted.begin(), sorted.end());
  PW_FUZZ_CHECK(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end(), "no id twice");
  for (std::size_t i = 0; i < batch.ids.size(); ++i) {
    // A record id, or 0 for a text that names no listing (its own 404).
    PW_FUZZ_CHECK(batch.ids[i] >= 0, "ids are record ids or name nothing");
    PW_FUZZ_CHECK(batch.ids[i] == 0 || id_text(batch.ids[i]) == batch.id_texts[i], "an id is its own text");
  }
  if (batch.action == BatchAction::Price) {
    PW_FUZZ_CHECK(batch.price.has_value() != batch.percent.has_value(), "a price change has price or percent");
  } else {
    PW_FUZZ_CHECK(!batch.price && !batch.percent, "only a price change carries an amount");
  }
  if (batch.price) PW_FUZZ_CHECK(finite_amount(*batch.price), "a batch price is an amount");
  if (batch.percent) {
    PW_FUZZ_CHECK(*batch.percent >= kMinBatchPercent && *batch.percent <= kMaxBatchPercent, "percent in range");
  }
}

// Every row is accounted for once, as a listing or as a named bad row, in order.
void check_import(const Json& body, const ListingImport& import) {
  const std::size_t rows = body.at("listings").size();
  PW_FUZZ_CHECK(rows >= 1 && rows <= kMaxImportRows, "an import holds 1 to 10,000 rows");
  PW_FUZZ_CHECK(import.rows.size() + import.bad_rows.size() == rows, "every row is a listing or a bad row");
  for (std::size_t i = 0; i < import.bad_rows.size(); ++i) {
    PW_FUZZ_CHECK(import.bad_rows[i].row < rows, "a bad row is a row of the request");
    PW_FUZZ_CHECK(!import.bad_rows[i].message.empty(), "a bad row says why");
    if (i > 0) PW_FUZZ_CHECK(import.bad_rows[i - 1].row < import.bad_rows[i].row, "bad rows in order, once");
  }
  for (const auto& row : import.rows) {
    check_listing(row.listing);
    if (row.id) PW_FUZZ_CHECK(*row.id > 0, "a row names a listing by an id the service hands out");
  }
}

void parse(Body kind, const Json& body) {
  switch (kind) {
    case Body::NewListing:
      check_listing(parse_new_listing(body));
      break;
    case Body::ListingChanges: {
      const ListingChanges c = parse_listing_changes(body);
      if (c.price) PW_FUZZ_CHECK(finite_amount(*c.price), "a changed price is an amount");
      if (c.title) PW_FUZZ_CHECK(!c.title->empty(), "a changed title is not empty");
      break;
    }
    case Body::Sale:
      PW_FUZZ_CHECK(finite_amount(parse_sale(body).sold_price), "soldPrice is an amount");
      break;
    case Body::Price:
      PW_FUZZ_CHECK(finite_amount(parse_price_change(body).price), "price is an amount");
      break;
    case Body::NewTemplate:
      check_template(parse_new_template(body));
      break;
    case Body::TemplateChanges:
      parse_template_changes(body);
      break;
    case Body::Settings: {
      const Settings s = parse_settings(body);
      PW_FUZZ_CHECK(same(parse_settings(Json::parse(to_json(s).dump())), s), "settings parse back the same");
      break;
    }
    case Body::CrossList: {
      const auto marketplaces = parse_cross_list(body);
      PW_FUZZ_CHECK(!marketplaces.empty(), "cross-listing names a marketplace");
      for (std::size_t i = 0; i < marketplaces.size(); ++i) {
        for (std::size_t k = i + 1; k < marketplaces.size(); ++k) {
          PW_FUZZ_CHECK(marketplaces[i] != marketplaces[k], "no marketplace twice");
        }
      }
      break;
    }
    case Body::Batch:
      check_batch(parse_batch(body));
      break;
    case Body::Import:
      check_import(body, parse_import(body));
      break;
    case Body::Count:
      break;
  }
}

}  // namespace

// Input: one byte that picks the body's kind, then the JSON text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without this, data[0] would read past the end and size - 1 would wrap round to a huge length.
  if (size == 0) return 0;
  const auto kind = static_cast<Body>(data[0] % static_cast<int>(Body::Count));
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  Json body;
  try {
    body = Json::parse(text);
  } catch (const Json::exception&) {
    return 0;  // the service answers 400 before any of this runs
  }
  // A second try block, because a Json::exception from here on is a finding: the text was valid
  // JSON, and a record parser has to answer wrong types with a RequestError.
  try {
    parse(kind, body);
  } catch (const RequestError& e) {
    PW_FUZZ_CHECK(e.status() == 400, "a body is refused with 400");
    PW_FUZZ_CHECK(std::string_view(e.what()).size() > 0, "a refusal says why");
  }
  // Anything else escapes and libFuzzer reports it: the service would answer 500.
  return 0;
}
