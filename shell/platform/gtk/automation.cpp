#include "automation.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/build_settings.h"
#include "core/launch_options.h"

namespace parcelwise::platform {
namespace {

struct AutomationState {
  Identity identity;
  std::function<WebKitWebView*()> main_view;
};

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  // There is one window: the session drives the one that is already open.
  return static_cast<AutomationState*>(data)->main_view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* state = static_cast<AutomationState*>(data);
  g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
  webkit_application_info_set_name(info, state->identity.product_name.c_str());
  webkit_application_info_set_version(info, build_settings::version_major, build_settings::version_minor,
                                      build_settings::version_patch);
  webkit_automation_session_set_application_info(session, info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), state);
}

bool waits_for_paint() {
  const auto probe = launch_options().ready_probe;
  return probe == LaunchOptions::ReadyProbe::painted_print || probe == LaunchOptions::ReadyProbe::painted_exit;
}

bool exits_when_reported() {
  const auto probe = launch_options().ready_probe;
  return probe == LaunchOptions::ReadyProbe::exit || probe == LaunchOptions::ReadyProbe::painted_exit;
}

// The message is 0 when the DOM is ready, and "service" or "sample" once the
// Dashboard's figures are painted (the painted forms only).
void on_page_ready(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  static bool reported = false;
  if (reported) return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  std::string line = "page ready";
  if (jsc_value_is_string(value)) {
    g_autofree gchar* text = jsc_value_to_string(value);
    line = std::string("figures painted from the ") + text;
  } else if (waits_for_paint()) {
    std::fputs("page ready\n", stdout);
    std::fflush(stdout);
    return;
  }
  reported = true;
  // A bench that asked for the service's figures must not time the sample's.
  if (exits_when_reported()) _exit(line.ends_with("sample") ? 3 : 0);
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Two frames after the first figures of the Dashboard appear, so that they
// have been painted, not only laid out.
constexpr char painted_probe[] =
    "new MutationObserver((records, observer) => {"
    "  if (!document.querySelector('[data-testid=\"status-count\"]')) return;"
    "  observer.disconnect();"
    "  const sample = /showing sample data/.test(document.body.textContent);"
    "  requestAnimationFrame(() => requestAnimationFrame(() =>"
    "    window.webkit.messageHandlers.pwReady.postMessage(sample ? 'sample' : 'service')));"
    "}).observe(document, { childList: true, subtree: true });";

}  // namespace

void enable_automation(WebKitWebContext* context, const Identity& identity,
                       std::function<WebKitWebView*()> main_view) {
  if (!launch_options().automation) return;
  webkit_web_context_set_automation_allowed(context, TRUE);
  // Lives as long as the process: the context never goes away before exit.
  auto* state = new AutomationState{identity, std::move(main_view)};
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), state);
}

void add_ready_probe(WebKitUserContentManager* content) {
  if (launch_options().ready_probe == LaunchOptions::ReadyProbe::none) return;
  webkit_user_content_manager_register_script_message_handler(content, "pwReady");
  g_signal_connect(content, "script-message-received::pwReady", G_CALLBACK(on_page_ready), nullptr);
  g_autoptr(WebKitUserScript) script = webkit_user_script_new(
      "document.addEventListener('DOMContentLoaded', () => "
      "window.webkit.messageHandlers.pwReady.postMessage(0), { once: true });",
      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
      nullptr);
  webkit_user_content_manager_add_script(content, script);
  if (!waits_for_paint()) return;
  g_autoptr(WebKitUserScript) painted = webkit_user_script_new(painted_probe, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                                               nullptr);
  webkit_user_content_manager_add_script(content, painted);
}

std::optional<std::string> answer_file_dialog(std::string_view question) {
  const std::string& answers = launch_options().file_dialog_answers;
  if (answers.empty()) return std::nullopt;
  std::string path;
  if (std::ifstream in(answers); in) std::getline(in, path);
  std::remove(answers.c_str());
  std::ofstream(answers + ".asked") << question << '\n';
  std::fputs(("file dialog \"" + std::string(question) + "\" answered with \"" + path + "\"\n").c_str(), stderr);
  return path;
}

}  // namespace parcelwise::platform
