#pragma once
// The excerpts in documents/, compiled in by embed_documents.cmake.

#include <string_view>
#include <utility>
#include <vector>

namespace pw::testing::ebay {

// (file name, text) for each excerpt.
const std::vector<std::pair<std::string_view, std::string_view>>& documentTexts();

}  // namespace pw::testing::ebay
