#include "web_view.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app_scheme.h"
#include "automation.h"
#include "core/build_settings.h"
#include "core/download_policy.h"
#include "core/service_token.h"
#include "developer_log.h"
#include "downloads.h"
#include "file_dialogs.h"
#include "glib_ptr.h"
#include "script_dialogs.h"

namespace parcelwise::platform {
namespace {

struct ViewState {
  const AppDescription* description;
  NavigationPolicy policy;
  std::string app_origin;
  std::function<void()> on_close;
};

void log_line(LogLevel level, const std::string& text) { developer_log()(level, text); }

// A service shared by a team asks for a token, which the user keeps in a
// private file; the page's service client sends it. Read once a window.
std::optional<std::string> service_token_for_page() {
  const auto file = service_token_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (!file) return std::nullopt;
  ServiceTokenFile read = read_service_token(*file);
  if (!read.problem.empty()) {
    log_line(LogLevel::error, read.problem);
  } else if (read.token) {
    log_line(LogLevel::info, "Requests to the service carry the token in " + file->string());
  }
  return std::move(read.token);
}

void open_in_system_browser(WebKitWebView* view, const char* uri) {
  if (!NavigationPolicy::may_open_in_browser(uri)) {
    log_line(LogLevel::info, std::string("Refused to open a new window for ") + uri);
    return;
  }
  log_line(LogLevel::info, std::string("Opening in the system browser: ") + uri);
  if (webkit_web_view_is_controlled_by_automation(view)) return;  // tests stay on this machine
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  g_autoptr(GError) error = nullptr;
  if (!gtk_show_uri_on_window(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr, uri,
                              GDK_CURRENT_TIME, &error)) {
    log_line(LogLevel::error, std::string("Could not open the system browser: ") + error->message);
  }
}

const char* request_uri(WebKitNavigationAction* action) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  return uri ? uri : "";
}

const char* request_uri(WebKitPolicyDecision* decision) {
  return request_uri(
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  const auto* state = static_cast<ViewState*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      const char* uri = request_uri(decision);
      if (state->policy.may_navigate(uri)) {
        webkit_policy_decision_use(decision);
      } else if (is_made_by_app_page(uri, state->app_origin)) {
        // A file the page made (its CSV export) is saved, never shown: the
        // download policy decides whether it may be.
        webkit_policy_decision_download(decision);
      } else {
        log_line(LogLevel::info, std::string("Refused navigation to ") + uri);
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      open_in_system_browser(view, request_uri(decision));
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      return FALSE;
  }
  return FALSE;
}

// Links with a target reach on_decide_policy; window.open() from the page
// comes here instead. Both take the same way out, and never a second web view.
GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
  open_in_system_browser(view, request_uri(action));
  return nullptr;
}

void on_close(WebKitWebView*, gpointer data) { static_cast<ViewState*>(data)->on_close(); }

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer data) {
  // WebDriver answers dialogs through WebKit's own in-view dialog only.
  if (webkit_web_view_is_controlled_by_automation(view)) return FALSE;
  const auto* state = static_cast<ViewState*>(data);
  return show_script_dialog(view, dialog, state->description->identity.product_name.c_str());
}

// The page's only download is its own export (downloads.cpp), and a file
// saved behind the user's back is worse than none: the context menu's
// download entries, which would fetch anything under the pointer, go.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
  // A copy of the list alone, as removing an entry changes the menu's own;
  // the entries stay the menu's.
  g_autoptr(GList) items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* item = items; item; item = item->next) {
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    switch (webkit_context_menu_item_get_stock_action(entry)) {
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
        webkit_context_menu_remove(menu, entry);
        break;
      default:
        break;
    }
  }
  return FALSE;
}

// The page's <input type=file> (the CSV import) opens the desktop's own
// open dialog rather than WebKit's built-in one.
gboolean on_run_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  choose_files_to_open(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr, request);
  return TRUE;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
  log_line(LogLevel::error, reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                                ? "The page's process ran out of memory"
                                : "The page's process ended unexpectedly");
}

}  // namespace

void prepare_web_context(WebKitWebContext* context, const AppDescription& description) {
  // Pages run in WebKit's sandbox; it must be set before the first page loads.
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  register_app_scheme(context, description);
  handle_downloads(context, description);
}

NavigationPolicy navigation_policy_for(const AppDescription& description) {
  NavigationPolicy policy;
  policy.allowed_origins.push_back(description.origin.scheme + "://" + description.origin.host);
  if constexpr (build_settings::dev_server) {
    policy.allowed_origins.push_back(origin_of(build_settings::dev_server_url));
  }
  return policy;
}

std::string start_url(const AppDescription& description) {
  if constexpr (build_settings::dev_server) return build_settings::dev_server_url;
  return description.origin.start_url();
}

WebKitWebView* create_web_view(WebKitWebContext* context, const AppDescription& description,
                               bool controlled_by_automation, std::function<void()> on_close_request) {
  // Everything the page may do is decided here. No developer tools; WebKitGTK
  // binds no zoom keys of its own, and the app adds none.
  GObjectPtr<WebKitSettings> settings(webkit_settings_new_with_settings(
      "enable-javascript", TRUE,
      "enable-developer-extras", FALSE,
      "javascript-can-open-windows-automatically", FALSE,
      "enable-write-console-messages-to-stdout", FALSE,
      nullptr));

  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  const std::string marker_script = desktop_marker_script(service_token_for_page());
  g_autoptr(WebKitUserScript) marker = webkit_user_script_new(
      marker_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      nullptr, nullptr);
  webkit_user_content_manager_add_script(content.get(), marker);
  add_ready_probe(content.get());

  auto* view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings.get(),
      "user-content-manager", content.get(), "is-controlled-by-automation",
      controlled_by_automation ? TRUE : FALSE, nullptr));

  auto* state = new ViewState{&description, navigation_policy_for(description),
                              description.origin.scheme + "://" + description.origin.host, std::move(on_close_request)};
  g_object_set_data_full(G_OBJECT(view), "parcelwise-view-state", state,
                         [](gpointer data) { delete static_cast<ViewState*>(data); });
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), state);
  g_signal_connect(view, "create", G_CALLBACK(on_create), state);
  g_signal_connect(view, "close", G_CALLBACK(on_close), state);
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), state);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), state);
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), state);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), state);
  return view;
}

}  // namespace parcelwise::platform
