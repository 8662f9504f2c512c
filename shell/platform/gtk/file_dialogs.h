#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

namespace parcelwise::platform {

// The desktop's own save dialog (a portal's where there is one), offering
// `name` and asking before it replaces a file. `done` gets the chosen path,
// or nullopt when the user cancelled; it is called once, later.
void ask_where_to_save(GtkWindow* parent, const std::string& name,
                       std::function<void(std::optional<std::string>)> done);

// Answers the page's <input type=file> through the desktop's own open dialog.
void choose_files_to_open(GtkWindow* parent, WebKitFileChooserRequest* request);

}  // namespace parcelwise::platform
