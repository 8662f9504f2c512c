#pragma once

#include <string>
#include <string_view>

namespace parcelwise {

// What the window does with a download. The only file the page makes is a
// CSV export, built in the page and handed over as a blob: address of the
// app's own origin; that one is offered in a save dialog. Everything else is
// refused: a file saved behind the user's back is worse than none, and a
// link into the wide web is no download of ours.
enum class DownloadChoice { ask_where_to_save, refuse };

// Whether `uri` is a file the page made itself: "blob:" followed by
// `app_origin` ("scheme://host", compared without regard to case) and a path.
bool is_made_by_app_page(std::string_view uri, std::string_view app_origin);

// The name a save dialog may offer for `suggested_name`: the last part of it
// (no folders), when that is a plain file name ending in ".csv"; "" when
// there is none, and then the download is refused.
std::string csv_save_name(std::string_view suggested_name);

// The decision once WebKit has named the file.
DownloadChoice choose_download(std::string_view uri, std::string_view suggested_name, std::string_view app_origin);

}  // namespace parcelwise
