// What each member of a listing may hold. Every path that writes a member
// (a create, an edit, a price change, a batch, an import, a cross-listed
// copy) checks it here, and the front end's form and spreadsheet preview
// check the same rules: tests/shared/listing-field-rules.json holds the
// cases that both sides' suites run.
//
// A member's rule is named by its kind in listing_members.h. The checks
// answer the problem as the caller is told it ("title must be at most 80
// characters"), or nothing when the value is fine. Rows stored before a
// rule existed stay readable and editable: only the members a request
// names are checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pw {

struct NewListing;

namespace field {

// Kinds of member. Those a caller may set carry a check; the rest only say
// how the member looks on the wire.
struct Text {};          // required free text: not blank
struct Title {};         // 1 to kMaxTitleCharacters after trimming
struct PalletCode {};    // not blank, at most kMaxPalletCharacters after trimming
struct Description {};   // at most kMaxDescriptionCharacters, may be blank
struct Price {};         // money more than 0
struct Money {};         // money, 0 or more
struct Count {};         // a whole number, 0 or more
struct Code {};          // one of its enumeration's codes
struct WebAddress {};    // an http or https address
struct PhotoAddresses {};  // a list of them or of stored photos' paths, at most kMaxPhotos
struct Specifics {};  // names to values, at most kMaxSpecifics, each within eBay's lengths
// Set by the service only.
struct Id {};         // a record id, decimal text on the wire
struct Reference {};  // "LS-20260209-0001"
struct Amount {};     // a sale's price: any finite number, 0 or more
struct Timestamp {};  // ISO 8601 text on the wire

}  // namespace field

inline constexpr std::size_t kMaxTitleCharacters = 80;
inline constexpr std::size_t kMaxPalletCharacters = 64;
inline constexpr std::size_t kMaxDescriptionCharacters = 5000;
inline constexpr std::size_t kMaxPhotos = 24;
// eBay's limits on item specifics: 45 of them, names of 65 characters and
// values of 65 (the strictest of the marketplaces that take them).
inline constexpr std::size_t kMaxSpecifics = 45;
inline constexpr std::size_t kMaxSpecificCharacters = 65;

// Characters (code points) of UTF-8 text; the text has passed the JSON
// parser, so it is valid UTF-8.
std::size_t character_count(std::string_view text);
std::string_view trimmed(std::string_view text);
bool is_blank(std::string_view text);

// Only web addresses: a "javascript:" or "file:" address stored here would
// end up behind a link or an image in the front end.
bool is_web_address(std::string_view text);

// Money keeps whole cents: 19.99, not 19.999.
bool has_at_most_two_decimals(double amount);

std::optional<std::string> problem(field::Text, std::string_view name, const std::string& value);
std::optional<std::string> problem(field::Title, std::string_view name, const std::string& value);
std::optional<std::string> problem(field::PalletCode, std::string_view name, const std::string& value);
std::optional<std::string> problem(field::Description, std::string_view name, const std::string& value);
std::optional<std::string> problem(field::Price, std::string_view name, double value);
std::optional<std::string> problem(field::Money, std::string_view name, double value);
std::optional<std::string> problem(field::Amount, std::string_view name, double value);
std::optional<std::string> problem(field::Count, std::string_view name, std::int64_t value);
std::optional<std::string> problem(field::WebAddress, std::string_view name, const std::string& value);
std::optional<std::string> problem(field::PhotoAddresses, std::string_view name, const std::vector<std::string>& value);
std::optional<std::string> problem(field::Specifics, std::string_view name,
                                   const std::map<std::string, std::string>& value);
template <typename E>
std::optional<std::string> problem(field::Code, std::string_view, E) {
  return std::nullopt;  // an enumeration holds only its codes
}

// The first member of `listing` that breaks its rule, as problem() words it;
// for listings that no request body described (a cross-listed copy).
std::optional<std::string> listing_problem(const NewListing& listing);

}  // namespace pw
