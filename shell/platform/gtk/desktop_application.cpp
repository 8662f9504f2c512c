#include "platform/desktop_application.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "automation.h"
#include "glib_ptr.h"
#include "local_service.h"
#include "main_window.h"
#include "menu_bar.h"
#include "web_view.h"

namespace parcelwise::platform {

struct DesktopApplication::State {
  Identity identity;
  LaunchOptions options;
  GObjectPtr<GtkApplication> application;
  const AppDescription* description = nullptr;
  std::unique_ptr<MainWindow> main_window;
  std::unique_ptr<LocalService> local_service;
  std::optional<std::string> failure;

  // Callbacks from GTK must not let an exception through; the failure is
  // kept, the event loop ends, and run() reports it.
  template <typename F>
  void guarded(F&& step) {
    try {
      step();
    } catch (const std::exception& error) {
      failure = error.what();
      g_application_quit(G_APPLICATION(application.get()));
    }
  }
};

namespace {

using State = DesktopApplication::State;

State& state_of(void* context) { return *static_cast<State*>(context); }

template <void (MainWindow::*command)()>
void on_window(void* context) {
  if (auto& window = state_of(context).main_window) (window.get()->*command)();
}

template <const char* editing_command>
void on_edit(void* context) {
  if (auto& window = state_of(context).main_window) window->run_editing_command(editing_command);
}

// The page's own commands, the ones its keys give too (frontend/shortcuts).
template <const char* page_command>
void on_page_command(void* context) {
  if (auto& window = state_of(context).main_window) window->run_page_command(page_command);
}

constexpr char go_dashboard[] = "go-dashboard";
constexpr char go_listings[] = "go-listings";
constexpr char go_templates[] = "go-templates";
constexpr char go_analytics[] = "go-analytics";
constexpr char go_settings[] = "go-settings";
constexpr char new_listing[] = "new-listing";
constexpr char focus_search[] = "focus-search";
constexpr char show_shortcuts[] = "show-shortcuts";

constexpr char undo[] = WEBKIT_EDITING_COMMAND_UNDO;
constexpr char redo[] = WEBKIT_EDITING_COMMAND_REDO;
constexpr char cut[] = WEBKIT_EDITING_COMMAND_CUT;
constexpr char copy[] = WEBKIT_EDITING_COMMAND_COPY;
constexpr char paste[] = WEBKIT_EDITING_COMMAND_PASTE;
constexpr char select_all[] = WEBKIT_EDITING_COMMAND_SELECT_ALL;

void show_about(void* context) {
  State& state = state_of(context);
  const AppDescription& description = *state.description;
  std::vector<const char*> authors;
  for (const auto& author : description.identity.authors) authors.push_back(author.c_str());
  authors.push_back(nullptr);
  g_autoptr(GBytes) bytes = g_bytes_new_static(description.icon.rgba.data(), description.icon.rgba.size());
  GObjectPtr<GdkPixbuf> logo(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8,
                                                       description.icon.width, description.icon.height,
                                                       description.icon.width * 4));
  gtk_show_about_dialog(state.main_window ? state.main_window->window() : nullptr,
                        "program-name", description.identity.product_name.c_str(),
                        "version", description.identity.version.c_str(),
                        "comments", description.identity.description.c_str(),
                        "authors", authors.data(),
                        "logo", logo.get(),
                        nullptr);
}

void hide_app(void* context) {
  for (GList* window = gtk_application_get_windows(state_of(context).application.get()); window;
       window = window->next) {
    gtk_window_iconify(GTK_WINDOW(window->data));
  }
}

void quit_app(void* context) { g_application_quit(G_APPLICATION(state_of(context).application.get())); }

// The menu bar of a desktop app, as far as it means anything on Linux: no
// Services menu and no Hide Others, which Linux desktops do not offer. The Go
// menu holds the page's keyboard commands with the page's own keys; the page
// sees every key first (MainWindow), so these accelerators act only when the
// page left the key alone, and never twice.
constexpr std::array menu_entries{
    MenuEntry{"{product}", 0, "about", "About {product}", nullptr, &show_about},
    MenuEntry{"{product}", 1, "hide", "Hide {product}", "<Primary>h", &hide_app},
    MenuEntry{"{product}", 2, "quit", "Quit {product}", "<Primary>q", &quit_app},
    MenuEntry{"File", 0, "close-window", "Close Window", "<Primary>w", &on_window<&MainWindow::close>},
    MenuEntry{"Edit", 0, "undo", "Undo", "<Primary>z", &on_edit<undo>},
    MenuEntry{"Edit", 0, "redo", "Redo", "<Primary><Shift>z", &on_edit<redo>},
    MenuEntry{"Edit", 1, "cut", "Cut", "<Primary>x", &on_edit<cut>},
    MenuEntry{"Edit", 1, "copy", "Copy", "<Primary>c", &on_edit<copy>},
    MenuEntry{"Edit", 1, "paste", "Paste", "<Primary>v", &on_edit<paste>},
    MenuEntry{"Edit", 1, "select-all", "Select All", "<Primary>a", &on_edit<select_all>},
    MenuEntry{"View", 0, "toggle-fullscreen", "Toggle Full Screen", "F11",
              &on_window<&MainWindow::toggle_fullscreen>},
    MenuEntry{"Go", 0, "go-dashboard", "Dashboard", "<Primary>1", &on_page_command<go_dashboard>},
    MenuEntry{"Go", 0, "go-listings", "Listings", "<Primary>2", &on_page_command<go_listings>},
    MenuEntry{"Go", 0, "go-templates", "Templates", "<Primary>3", &on_page_command<go_templates>},
    MenuEntry{"Go", 0, "go-analytics", "Analytics", "<Primary>4", &on_page_command<go_analytics>},
    MenuEntry{"Go", 0, "go-settings", "Settings", "<Primary>5", &on_page_command<go_settings>},
    MenuEntry{"Go", 1, "new-listing", "New Listing", "<Primary>n", &on_page_command<new_listing>},
    MenuEntry{"Go", 1, "find", "Find", "<Primary>f", &on_page_command<focus_search>},
    MenuEntry{"Go", 2, "show-shortcuts", "Keyboard Shortcuts", "<Primary>question",
              &on_page_command<show_shortcuts>},
    MenuEntry{"Window", 0, "minimize", "Minimize", "<Primary>m", &on_window<&MainWindow::minimize>},
    MenuEntry{"Window", 0, "zoom", "Zoom", nullptr, &on_window<&MainWindow::toggle_maximized>},
    MenuEntry{"Window", 1, "close-window", "Close Window", "<Primary>w",
              &on_window<&MainWindow::close>},
    MenuEntry{"Help", 0, nullptr, nullptr, nullptr, nullptr},
};

// Runs once while the application starts. The app has nothing of its own to
// prepare.
bool startup_hook() { return true; }

// The page is always dark, while GTK draws the window's own chrome: the menu
// bar, the lists that drop down from the page's selects, the page's alert,
// confirm and prompt dialogs, the About panel. Drawn light, they would stand
// out beside the page, so the app asks for the theme's dark variant (Adwaita's
// is built into GTK); a theme without one draws them as it always does.
void prefer_dark_chrome() {
  if (GtkSettings* settings = gtk_settings_get_default()) {
    g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
  }
}

void on_startup(GApplication*, gpointer data) {
  State& state = *static_cast<State*>(data);
  state.guarded([&] {
    prefer_dark_chrome();
    install_menu_bar(state.application.get(), menu_entries, state.identity.product_name, &state);
    if (!startup_hook()) throw RunError("the start-up hook failed");
    // Before the first window, so that its first page finds the service.
    state.local_service = LocalService::start_if_needed(state.description->service_origin);
  });
}

// After the last window has gone: the service goes with the app that
// started it.
void on_shutdown(GApplication*, gpointer data) { static_cast<State*>(data)->local_service.reset(); }

void on_activate(GApplication*, gpointer data) {
  State& state = *static_cast<State*>(data);
  state.guarded([&] {
    if (state.main_window) {
      gtk_window_present(state.main_window->window());
      return;
    }
    WebKitWebContext* context = webkit_web_context_get_default();
    static bool context_ready = false;
    if (!context_ready) {
      prepare_web_context(context, *state.description);
      enable_automation(context, state.identity, [&state]() -> WebKitWebView* {
        return state.main_window ? state.main_window->web_view() : nullptr;
      });
      context_ready = true;
    }
    state.main_window = std::make_unique<MainWindow>(
        state.application.get(), context, *state.description, state.options.automation,
        [&state] { state.main_window.reset(); });
  });
}

// Without a GPU render node WebKitGTK draws in software either way, and its
// DMA-BUF renderer then only costs memory and start-up time: about 110 MiB
// more over all processes than the shared-memory path, for the same pixels
// (WebKitGTK 2.50 under Xvfb, bench/shell). Where a GPU exists the default
// stays, and a setting the user made always wins. Revisit with each WebKitGTK
// release: it can go once the software path under DMA-BUF is as lean.
void prefer_lean_renderer_without_gpu() {
  if (g_autoptr(GDir) devices = g_dir_open("/dev/dri", 0, nullptr)) {
    while (const char* name = g_dir_read_name(devices)) {
      if (g_str_has_prefix(name, "renderD")) return;
    }
  }
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
}

}  // namespace

DesktopApplication::DesktopApplication(const Identity& identity, const LaunchOptions& options)
    : state_(std::make_unique<State>()) {
  state_->identity = identity;
  state_->options = options;
  g_set_prgname(identity.package_name.c_str());
  g_set_application_name(identity.product_name.c_str());
  // Test builds run beside a copy that a developer has open; each test
  // starts an instance of its own instead of waking that one.
  const auto flags = options.automation || options.ready_probe != LaunchOptions::ReadyProbe::none
                         ? G_APPLICATION_NON_UNIQUE
                         : G_APPLICATION_DEFAULT_FLAGS;
  state_->application.reset(gtk_application_new(identity.identifier.c_str(), flags));
  g_signal_connect(state_->application.get(), "startup", G_CALLBACK(on_startup), state_.get());
  g_signal_connect(state_->application.get(), "activate", G_CALLBACK(on_activate), state_.get());
  g_signal_connect(state_->application.get(), "shutdown", G_CALLBACK(on_shutdown), state_.get());
}

DesktopApplication::~DesktopApplication() = default;

void DesktopApplication::run(const AppDescription& description) {
  state_->description = &description;
  prefer_lean_renderer_without_gpu();
  if (!gtk_init_check(nullptr, nullptr)) throw RunError("cannot open the display");
  const int status = g_application_run(G_APPLICATION(state_->application.get()), 0, nullptr);
  if (state_->failure) throw RunError(*state_->failure);
  if (status != 0) throw RunError("the event loop ended with status " + std::to_string(status));
}

}  // namespace parcelwise::platform
