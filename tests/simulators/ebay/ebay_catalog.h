#pragma once
// The simulator's small EBAY_US category tree: a few leaf categories whose
// item specifics (aspects) and item conditions follow eBay's own for those
// categories, one that needs no item specifics, and the words that make the
// Taxonomy API suggest each.

#include <string>
#include <vector>

namespace pw::testing::ebay {

struct CatalogAspect {
  std::string name;
  bool required = false;
  std::string usage = "RECOMMENDED";  // AspectUsageEnum
  std::string mode = "FREE_TEXT";     // AspectModeEnum
  std::vector<std::string> values;
};

struct CatalogCategory {
  std::string id;
  std::string name;
  std::string parentId;  // the tree's root is "0"
  bool leaf = false;
  std::vector<std::string> words;  // lower case; a query word among them suggests the category
  std::vector<CatalogAspect> aspects;
  // ConditionEnum values the category takes; empty: every value a seller
  // may use (the refurbished grades need an eligible seller everywhere).
  std::vector<std::string> conditions;
};

inline constexpr const char* kCategoryTreeId = "0";
inline constexpr const char* kCategoryTreeVersion = "130";
// Where a query none of whose words a category knows is placed.
inline constexpr const char* kFallbackCategoryId = "88433";

const std::vector<CatalogCategory>& catalog();
const CatalogCategory* findCategory(const std::string& categoryId);
// The category's level in the tree: 1 for a child of the root.
int categoryLevel(const CatalogCategory& category);
// From the parent up to the top-level category.
std::vector<const CatalogCategory*> ancestors(const CatalogCategory& category);

struct Suggestion {
  const CatalogCategory* category;
  int matchedWords;
};
// Leaf categories by how many of the query's words they know, most first;
// the fallback category when none knows any.
std::vector<Suggestion> suggestCategories(const std::string& query);

// The refurbished grades eBay lets only pre-approved sellers use.
bool isRestrictedCondition(const std::string& condition);
bool categoryTakesCondition(const CatalogCategory& category, const std::string& condition);

}  // namespace pw::testing::ebay
