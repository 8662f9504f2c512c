#include "downloads.h"

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "core/download_policy.h"
#include "developer_log.h"
#include "file_dialogs.h"
#include "glib_ptr.h"

namespace parcelwise::platform {
namespace {

void log_line(LogLevel level, const std::string& text) { developer_log()(level, text); }

const char* uri_of(WebKitDownload* download) {
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  return uri ? uri : "";
}

GtkWindow* window_of(WebKitDownload* download) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (!view) return nullptr;
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  return GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
}

void refuse(WebKitDownload* download) {
  log_line(LogLevel::info, std::string("Refused download of ") + uri_of(download));
  webkit_download_cancel(download);
}

constexpr char failed_key[] = "parcelwise-download-failed";

gboolean on_decide_destination(WebKitDownload* download, const char* suggested_name, gpointer data) {
  const auto& app_origin = *static_cast<const std::string*>(data);
  const std::string suggested = suggested_name ? suggested_name : "";
  if (choose_download(uri_of(download), suggested, app_origin) == DownloadChoice::refuse) {
    refuse(download);
    return TRUE;
  }
  // WebKit holds the file back until a destination is set or the download is cancelled.
  auto held = std::make_shared<GObjectPtr<WebKitDownload>>(WEBKIT_DOWNLOAD(g_object_ref(download)));
  ask_where_to_save(window_of(download), csv_save_name(suggested), [held](std::optional<std::string> path) {
    WebKitDownload* pending = held->get();
    if (!path) {
      log_line(LogLevel::info, "Export not saved: the save dialog was cancelled");
      webkit_download_cancel(pending);
      return;
    }
    g_autofree char* destination = g_filename_to_uri(path->c_str(), nullptr, nullptr);
    if (!destination) {
      log_line(LogLevel::error, "Export not saved: the chosen path is no file name: " + *path);
      webkit_download_cancel(pending);
      return;
    }
    // The dialog has asked before replacing a file.
    webkit_download_set_allow_overwrite(pending, TRUE);
    webkit_download_set_destination(pending, destination);
  });
  return TRUE;
}

gboolean on_failed(WebKitDownload* download, GError* error, gpointer) {
  g_object_set_data(G_OBJECT(download), failed_key, GINT_TO_POINTER(1));
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) return FALSE;
  log_line(LogLevel::error, std::string("Export not saved: ") + error->message);
  // The user chose where to save; a file that never arrives must not pass in silence.
  GtkWidget* dialog = gtk_message_dialog_new(window_of(download), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_CLOSE, "The file could not be saved");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", error->message);
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
  return FALSE;
}

void on_finished(WebKitDownload* download, gpointer) {
  if (g_object_get_data(G_OBJECT(download), failed_key)) return;
  const char* destination = webkit_download_get_destination(download);
  log_line(LogLevel::info, std::string("Saved ") + (destination ? destination : "the export"));
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  const auto& app_origin = *static_cast<const std::string*>(data);
  // Only the window's page makes files; a download without a view (one the
  // context started itself) is none of them.
  if (!webkit_download_get_web_view(download) || !is_made_by_app_page(uri_of(download), app_origin)) {
    refuse(download);
    return;
  }
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

}  // namespace

void handle_downloads(WebKitWebContext* context, const AppDescription& description) {
  // Lives as long as the process, as the context does.
  auto* app_origin = new std::string(description.origin.scheme + "://" + description.origin.host);
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), app_origin);
}

}  // namespace parcelwise::platform
