// What becomes of an uploaded image before it is stored: decoded, turned
// upright by its EXIF orientation, every metadata field dropped (GPS above
// all), and kept in three sizes. libvips does the work, streaming: a large
// photo is never decoded into memory whole more than once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/photos.h"

namespace pw {

// The types an upload may declare, as its Content-Type.
inline constexpr std::string_view kPhotoTypes[] = {"image/jpeg", "image/png", "image/webp", "image/heic"};
inline constexpr std::size_t kMaxPhotoBytes = 25 * 1024 * 1024;
inline constexpr std::int64_t kMaxPhotoPixels = 100'000'000;
// The long side of each stored size.
inline constexpr int kDisplayPhotoSide = 1600;
inline constexpr int kThumbPhotoSide = 400;

// Throws a 400 RequestError for a type outside kPhotoTypes, a body that is
// no image of its declared type, or one that cannot be decoded; 413 for
// more than kMaxPhotoBytes or kMaxPhotoPixels.
NewPhoto process_photo(std::string_view bytes, std::string_view content_type);

// The declared type without parameters, lower case: "image/jpeg".
std::string media_type(std::string_view content_type);

}  // namespace pw
