#include "file_dialogs.h"

#include <memory>
#include <utility>
#include <vector>

#include "automation.h"
#include "glib_ptr.h"

namespace parcelwise::platform {
namespace {

using Done = std::function<void(std::optional<std::string>)>;
using Answered = std::function<void(GtkFileChooser*, bool accepted)>;

// A GtkFileChooserNative lives until its answer: nothing but the one waiting
// for the answer holds it.
struct AwaitedDialog {
  GObjectPtr<GtkFileChooserNative> dialog;
  Answered answered;
};

void on_dialog_response(GtkNativeDialog*, gint response, gpointer data) {
  auto* awaited = static_cast<AwaitedDialog*>(data);
  // Let go as this handler returns: the dialog then goes, and with it this
  // handler and `awaited`.
  const GObjectPtr<GtkFileChooserNative> answered_dialog = std::move(awaited->dialog);
  awaited->answered(GTK_FILE_CHOOSER(answered_dialog.get()), response == GTK_RESPONSE_ACCEPT);
}

void show(GObjectPtr<GtkFileChooserNative> dialog, Answered answered) {
  GtkNativeDialog* native = GTK_NATIVE_DIALOG(dialog.get());
  auto* awaited = new AwaitedDialog{std::move(dialog), std::move(answered)};
  g_signal_connect_data(native, "response", G_CALLBACK(on_dialog_response), awaited,
                        [](gpointer data, GClosure*) { delete static_cast<AwaitedDialog*>(data); }, GConnectFlags{});
  gtk_native_dialog_set_modal(native, TRUE);
  gtk_native_dialog_show(native);
}

void free_file_names(GSList* names) { g_slist_free_full(names, g_free); }
using FileNames = GlibPtr<GSList, free_file_names>;

// Where a dialog opens: the Documents folder where there is one, else home;
// never the folder the program happened to be started from.
void open_in_starting_folder(GtkFileChooser* chooser) {
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  const bool has_documents = documents && g_file_test(documents, G_FILE_TEST_IS_DIR);
  gtk_file_chooser_set_current_folder(chooser, has_documents ? documents : g_get_home_dir());
}

// "CSV document" for the page's accept="text/csv", in the user's language.
std::string describe_types(WebKitFileChooserRequest* request) {
  std::string names;
  const gchar* const* types = webkit_file_chooser_request_get_mime_types(request);
  for (; types && *types; ++types) {
    g_autofree char* type = g_content_type_from_mime_type(*types);
    g_autofree char* description = type ? g_content_type_get_description(type) : nullptr;
    if (!description || names.find(description) != std::string::npos) continue;
    names += (names.empty() ? "" : ", ") + std::string(description);
  }
  return names.empty() ? "Accepted files" : names;
}

void add_filter(GtkFileChooser* chooser, const char* name, const char* pattern) {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, name);
  gtk_file_filter_add_pattern(filter, pattern);
  gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
}

}  // namespace

void ask_where_to_save(GtkWindow* parent, const std::string& name, Done done) {
  if (auto answer = answer_file_dialog("save " + name)) {
    done(answer->empty() ? std::nullopt : std::optional<std::string>(std::move(*answer)));
    return;
  }
  GObjectPtr<GtkFileChooserNative> dialog(
      gtk_file_chooser_native_new("Save", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel"));
  auto* chooser = GTK_FILE_CHOOSER(dialog.get());
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_name(chooser, name.c_str());
  open_in_starting_folder(chooser);
  add_filter(chooser, "CSV files", "*.[Cc][Ss][Vv]");
  show(std::move(dialog), [done = std::move(done)](GtkFileChooser* answered, bool accepted) {
    g_autofree char* path = accepted ? gtk_file_chooser_get_filename(answered) : nullptr;
    done(path ? std::optional<std::string>(path) : std::nullopt);
  });
}

void choose_files_to_open(GtkWindow* parent, WebKitFileChooserRequest* request) {
  const bool multiple = webkit_file_chooser_request_get_select_multiple(request);
  if (auto answer = answer_file_dialog("open")) {
    if (answer->empty()) {
      webkit_file_chooser_request_cancel(request);
    } else {
      const char* files[] = {answer->c_str(), nullptr};
      webkit_file_chooser_request_select_files(request, files);
    }
    return;
  }
  GObjectPtr<GtkFileChooserNative> dialog(
      gtk_file_chooser_native_new("Open", parent, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel"));
  auto* chooser = GTK_FILE_CHOOSER(dialog.get());
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  open_in_starting_folder(chooser);
  // The page's accept="" list, as WebKit turned it into a filter; "All files"
  // beside it, as a CSV may well be named .txt.
  if (GtkFileFilter* accepted = webkit_file_chooser_request_get_mime_types_filter(request)) {
    if (!gtk_file_filter_get_name(accepted)) gtk_file_filter_set_name(accepted, describe_types(request).c_str());
    gtk_file_chooser_add_filter(chooser, accepted);
    add_filter(chooser, "All files", "*");
  }
  // WebKit waits for the answer as long as the request lives.
  auto shared = std::make_shared<GObjectPtr<WebKitFileChooserRequest>>(
      WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(request)));
  show(std::move(dialog), [shared](GtkFileChooser* answered, bool accepted) {
    WebKitFileChooserRequest* pending = shared->get();
    const FileNames chosen(accepted ? gtk_file_chooser_get_filenames(answered) : nullptr);
    if (!chosen) {
      webkit_file_chooser_request_cancel(pending);
      return;
    }
    std::vector<const char*> files;
    for (GSList* file = chosen.get(); file; file = file->next) files.push_back(static_cast<const char*>(file->data));
    files.push_back(nullptr);
    webkit_file_chooser_request_select_files(pending, files.data());
  });
}

}  // namespace parcelwise::platform
