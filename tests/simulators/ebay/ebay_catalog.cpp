#include "ebay_catalog.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace pw::testing::ebay {

const std::vector<CatalogCategory>& catalog() {
  static const std::vector<CatalogCategory> categories = [] {
    std::vector<CatalogCategory> c;
    c.push_back({"15032", "Cell Phones & Accessories", "0", false, {}, {}, {}});
    // Cell phones list as new, open box, the refurbished grades, used or for
    // parts: the used grades of books and media are not among them.
    c.push_back({"9355",
                 "Cell Phones & Smartphones",
                 "15032",
                 true,
                 {"phone", "phones", "smartphone", "smartphones", "iphone", "galaxy", "pixel", "cell", "mobile",
                  "android", "unlocked"},
                 {{"Brand", true, "RECOMMENDED", "FREE_TEXT", {"Apple", "Samsung", "Google", "Motorola", "OnePlus"}},
                  {"Model", true, "RECOMMENDED", "FREE_TEXT", {"Apple iPhone 13", "Apple iPhone 14", "Samsung Galaxy S23"}},
                  {"Storage Capacity", false, "RECOMMENDED", "FREE_TEXT", {"64 GB", "128 GB", "256 GB"}},
                  {"Color", false, "OPTIONAL", "FREE_TEXT", {"Black", "White", "Blue"}}},
                 {"NEW", "NEW_OTHER", "CERTIFIED_REFURBISHED", "EXCELLENT_REFURBISHED", "VERY_GOOD_REFURBISHED",
                  "GOOD_REFURBISHED", "SELLER_REFURBISHED", "USED_EXCELLENT", "FOR_PARTS_OR_NOT_WORKING"}});
    c.push_back({"11450", "Clothing, Shoes & Accessories", "0", false, {}, {}, {}});
    c.push_back({"1059", "Men's Clothing", "11450", false, {}, {}, {}});
    c.push_back({"15687",
                 "T-Shirts",
                 "1059",
                 true,
                 {"shirt", "shirts", "t-shirt", "t-shirts", "tshirt", "tee", "tees"},
                 {{"Brand", true, "RECOMMENDED", "FREE_TEXT", {"Nike", "Adidas", "Gildan", "Unbranded"}},
                  {"Size", true, "RECOMMENDED", "SELECTION_ONLY", {"XS", "S", "M", "L", "XL", "XXL"}},
                  {"Color", false, "RECOMMENDED", "FREE_TEXT", {"Black", "White", "Gray"}}},
                 {"NEW", "NEW_OTHER", "NEW_WITH_DEFECTS", "USED_EXCELLENT"}});
    c.push_back({"267", "Books & Magazines", "0", false, {}, {}, {}});
    c.push_back({"261186",
                 "Books",
                 "267",
                 true,
                 {"book", "books", "novel", "hardcover", "paperback"},
                 {{"Book Title", true, "RECOMMENDED", "FREE_TEXT", {}},
                  {"Author", false, "RECOMMENDED", "FREE_TEXT", {}},
                  {"Language", false, "RECOMMENDED", "FREE_TEXT", {"English", "German", "French"}}},
                 {"NEW", "LIKE_NEW", "USED_VERY_GOOD", "USED_GOOD", "USED_ACCEPTABLE"}});
    c.push_back({"293", "Consumer Electronics", "0", false, {}, {}, {}});
    c.push_back({"15052", "Portable Audio & Headphones", "293", false, {}, {}, {}});
    c.push_back({"112529",
                 "Headphones",
                 "15052",
                 true,
                 {"headphones", "headphone", "earbuds", "earphones", "headset", "airpods"},
                 {{"Brand", true, "RECOMMENDED", "FREE_TEXT", {"Apple", "Sony", "Bose", "Beats"}},
                  {"Type", true, "RECOMMENDED", "SELECTION_ONLY", {"Earbud (In Ear)", "Ear-Cup (Over the Ear)", "On-the-Ear"}},
                  {"Connectivity", false, "RECOMMENDED", "FREE_TEXT", {"Bluetooth", "Wired"}}},
                 {}});
    c.push_back({"99", "Everything Else", "0", false, {}, {}, {}});
    c.push_back({"88433",
                 "Other",
                 "99",
                 true,
                 {},
                 {{"Country/Region of Manufacture", false, "OPTIONAL", "FREE_TEXT", {"United States", "China"}}},
                 {}});
    return c;
  }();
  return categories;
}

const CatalogCategory* findCategory(const std::string& categoryId) {
  for (const auto& category : catalog()) {
    if (category.id == categoryId) return &category;
  }
  return nullptr;
}

int categoryLevel(const CatalogCategory& category) {
  return static_cast<int>(ancestors(category).size()) + 1;
}

std::vector<const CatalogCategory*> ancestors(const CatalogCategory& category) {
  std::vector<const CatalogCategory*> out;
  for (const auto* parent = findCategory(category.parentId); parent; parent = findCategory(parent->parentId)) {
    out.push_back(parent);
  }
  return out;
}

std::vector<Suggestion> suggestCategories(const std::string& query) {
  std::set<std::string> words;
  std::string word;
  for (std::size_t i = 0; i <= query.size(); ++i) {
    const char ch = i < query.size() ? query[i] : ' ';
    if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '-') {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    } else if (!word.empty()) {
      words.insert(word);
      word.clear();
    }
  }
  std::vector<Suggestion> out;
  for (const auto& category : catalog()) {
    if (!category.leaf) continue;
    int matched = 0;
    for (const auto& w : category.words) matched += static_cast<int>(words.count(w));
    if (matched > 0) out.push_back({&category, matched});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Suggestion& a, const Suggestion& b) { return a.matchedWords > b.matchedWords; });
  if (out.empty()) out.push_back({findCategory(kFallbackCategoryId), 0});
  return out;
}

bool isRestrictedCondition(const std::string& condition) {
  return condition == "CERTIFIED_REFURBISHED" || condition == "EXCELLENT_REFURBISHED" ||
         condition == "VERY_GOOD_REFURBISHED" || condition == "GOOD_REFURBISHED" ||
         condition == "MANUFACTURER_REFURBISHED";
}

bool categoryTakesCondition(const CatalogCategory& category, const std::string& condition) {
  if (category.conditions.empty()) return true;
  return std::find(category.conditions.begin(), category.conditions.end(), condition) != category.conditions.end();
}

}  // namespace pw::testing::ebay
