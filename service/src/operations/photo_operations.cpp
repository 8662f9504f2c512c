// Photos: an upload is turned upright, stripped and resized outside any
// transaction (it is the slow part), then stored once; a photo stays while
// a listing names it, and a day after the last one stopped.
#include <set>

#include "photos/photo_processing.h"
#include "records/errors.h"
#include "store/store.h"

namespace pw {

namespace {

// How long a photo that nothing names is kept: long enough for a listing
// being written to name what was just uploaded for it.
constexpr Millis kUnnamedPhotoGrace = kMillisPerDay;

std::set<std::string> named_photos(StoreTransaction& tx) {
  std::set<std::string> named;
  for (const auto& list : tx.photo_lists()) {
    for (const auto& address : list) {
      if (auto id = photo_id_of(address)) named.insert(*id);
    }
  }
  return named;
}

}  // namespace

PhotoUpload Store::upload_photo(std::string_view bytes, std::string_view content_type, Millis now) {
  const NewPhoto photo = process_photo(bytes, content_type);
  return transaction([&](StoreTransaction& tx) {
    PhotoUpload upload;
    upload.created = tx.insert_photo(photo, now);
    auto stored = tx.photo_info(photo.id);
    if (!stored) throw std::runtime_error("a photo just written cannot be read back");
    upload.photo = *stored;
    return upload;
  });
}

void Store::delete_photo(const std::string& id) {
  transaction([&](StoreTransaction& tx) {
    if (!tx.photo_info(id)) throw not_found("Photo not found");
    if (named_photos(tx).count(id)) throw conflict("The photo is shown by a listing; remove it there first");
    tx.remove_photo(id);
  });
}

std::size_t Store::sweep_photos(Millis now) {
  return transaction([&](StoreTransaction& tx) {
    const std::set<std::string> named = named_photos(tx);
    std::vector<std::string> still_named;
    for (const auto& id : tx.photo_ids()) {
      if (named.count(id)) still_named.push_back(id);
    }
    tx.photos_named(still_named, now);
    return tx.remove_photos_unnamed_since(now - kUnnamedPhotoGrace);
  });
}

}  // namespace pw
