// Photos as the store keeps them: each in three sizes, named by the SHA-256
// of its stored original; listings name them in photoUrls by their path
// ("/photos/{id}", relative to the API base).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pw {

enum class PhotoSize { Display, Thumb, Original };

// A photo ready to store (see photos/photo_processing.h).
struct NewPhoto {
  std::string id;
  std::string original_type;  // image/jpeg, image/png or image/webp
  std::string original;
  std::string display;  // image/webp
  std::string thumb;    // image/webp
  int width = 0;
  int height = 0;
};

struct PhotoInfo {
  std::string id;
  int width = 0;
  int height = 0;
  std::int64_t bytes = 0;  // of the original
};

// One size of a photo, as it is sent.
struct PhotoFile {
  std::string content_type;
  std::string bytes;
};

// "/photos/{id}": how a listing names a stored photo.
inline std::string photo_path(std::string_view id) { return "/photos/" + std::string(id); }

// True for what the store names a photo by: 64 lower-case hex digits.
bool is_photo_id(std::string_view text);

// The photo a listing's photoUrls entry names, when it is a stored photo's
// path; nothing for a web address.
std::optional<std::string> photo_id_of(std::string_view address);

}  // namespace pw
