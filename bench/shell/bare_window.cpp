// The yardstick for the shell's start-up and memory: a bare GTK 3 window with
// a WebKitGTK 4.1 web view that loads a one-line page from a custom scheme.
// It reports the page's readiness exactly like the shell's test build does,
// and picks the renderer by the shell's rule (the shared-memory one when there
// is no GPU render node): a ratio holds only between equals.
// With --page-dir it serves that folder's files instead (read from disk,
// uncompressed, no policy), which isolates what the shell itself costs from
// what the front end costs.
//   bare_window --ready-probe=print|exit [--page-dir=DIR]

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool exit_when_ready = false;
std::string page_dir;

constexpr char page[] = "<!doctype html><title>bare</title><script>document.title = 'ready';</script>";

const char* type_of(const std::string& file) {
  if (file.ends_with(".js")) return "text/javascript";
  if (file.ends_with(".css")) return "text/css";
  if (file.ends_with(".svg")) return "image/svg+xml";
  if (file.ends_with(".jpg")) return "image/jpeg";
  return "text/html";
}

void serve_file(WebKitURISchemeRequest* request) {
  const std::string path = webkit_uri_scheme_request_get_path(request);
  const std::string file = page_dir + (path == "/" ? "/index.html" : path);
  gchar* data = nullptr;
  gsize size = 0;
  if (!g_file_get_contents(file.c_str(), &data, &size, nullptr)) {
    g_file_get_contents((page_dir + "/index.html").c_str(), &data, &size, nullptr);
  }
  GInputStream* stream = g_memory_input_stream_new_from_data(data, static_cast<gssize>(size), g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size), type_of(file));
  g_object_unref(stream);
}

// The same choice as the shell's prefer_lean_renderer_without_gpu().
void prefer_lean_renderer_without_gpu() {
  if (g_autoptr(GDir) devices = g_dir_open("/dev/dri", 0, nullptr)) {
    while (const char* name = g_dir_read_name(devices)) {
      if (g_str_has_prefix(name, "renderD")) return;
    }
  }
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
}

void on_request(WebKitURISchemeRequest* request, gpointer) {
  if (!page_dir.empty()) return serve_file(request);
  GInputStream* stream = g_memory_input_stream_new_from_data(page, sizeof page - 1, nullptr);
  webkit_uri_scheme_request_finish(request, stream, sizeof page - 1, "text/html");
  g_object_unref(stream);
}

void on_ready(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
  if (exit_when_ready) _exit(0);
  std::puts("page ready");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ready-probe=exit") == 0) exit_when_ready = true;
    if (std::strncmp(argv[i], "--page-dir=", 11) == 0) page_dir = argv[i] + 11;
  }
  prefer_lean_renderer_without_gpu();
  gtk_init(nullptr, nullptr);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_register_uri_scheme(context, "bare", on_request, nullptr, nullptr);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "pwReady");
  g_signal_connect(content, "script-message-received::pwReady", G_CALLBACK(on_ready), nullptr);
  WebKitUserScript* probe = webkit_user_script_new(
      "document.addEventListener('DOMContentLoaded', () => "
      "window.webkit.messageHandlers.pwReady.postMessage(0), { once: true });",
      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, probe);
  webkit_user_script_unref(probe);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://app/");
  gtk_widget_show_all(window);
  gtk_main();
}
