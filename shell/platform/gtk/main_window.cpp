#include "main_window.h"

#include <string>

#include "glib_ptr.h"
#include "web_view.h"

namespace parcelwise::platform {
namespace {

GObjectPtr<GdkPixbuf> window_icon(const WindowIcon& icon) {
  g_autoptr(GBytes) bytes = g_bytes_new_static(icon.rgba.data(), icon.rgba.size());
  return GObjectPtr<GdkPixbuf>(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                         icon.height, icon.width * 4));
}

// The menu bar sits inside the window on most Linux desktops. The page is to
// get the whole inner size, so the window grows by the bar's height; where
// the desktop shows the menu bar itself there is none to add. The bar only
// exists once the window is realized, which is still before it is shown.
int menu_bar_height(GtkWindow* window) {
  int height = 0;
  gtk_container_forall(
      GTK_CONTAINER(window),
      [](GtkWidget* child, gpointer data) {
        if (GTK_IS_MENU_BAR(child) && gtk_widget_get_visible(child)) {
          int natural = 0;
          gtk_widget_get_preferred_height(child, nullptr, &natural);
          *static_cast<int*>(data) = natural;
        }
      },
      &height);
  return height;
}

}  // namespace

MainWindow::MainWindow(GtkApplication* application, WebKitWebContext* context,
                       const AppDescription& description, bool automation,
                       std::function<void()> on_destroyed)
    : inner_width_(description.window.width),
      inner_height_(description.window.height),
      on_destroyed_(std::move(on_destroyed)) {
  const WindowSettings& settings = description.window;
  window_ = GTK_WINDOW(gtk_application_window_new(application));
  gtk_widget_set_name(GTK_WIDGET(window_), settings.label.c_str());
  gtk_window_set_title(window_, settings.title.c_str());
  gtk_window_set_resizable(window_, settings.resizable);
  gtk_window_set_position(window_, settings.centred ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  gtk_window_set_icon(window_, window_icon(description.icon).get());

  view_ = create_web_view(context, description, automation, [this] { close(); });
  // The minimum belongs to the page, not to the window with its menu bar.
  gtk_widget_set_size_request(GTK_WIDGET(view_), settings.min_width, settings.min_height);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_window_set_default_size(window_, settings.width, settings.height);
  g_signal_connect_after(window_, "realize", G_CALLBACK(on_realize), this);

  g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key_press), nullptr);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);

  webkit_web_view_load_uri(view_, start_url(description).c_str());
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  gtk_window_present(window_);
}

// GTK offers a key to the menu accelerators before the focused widget. The
// web view takes keys asynchronously, in order, so an accelerator that acted
// at once (Ctrl+X running Cut) could overtake letters still on their way to
// the page. The page gets every key first; WebKit hands back the keys it
// leaves alone, and those may then be accelerators.
gboolean MainWindow::on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer) {
  GtkWindow* window = GTK_WINDOW(widget);
  if (gtk_window_propagate_key_event(window, event)) return TRUE;
  if (gtk_window_activate_key(window, event)) return TRUE;
  gtk_bindings_activate_event(G_OBJECT(window), event);
  // Handled here in every case: the default handler would offer the key to
  // the web view a second time.
  return TRUE;
}

void MainWindow::on_realize(GtkWidget*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  if (const int bar = menu_bar_height(window->window_); bar > 0) {
    gtk_window_resize(window->window_, window->inner_width_, window->inner_height_ + bar);
  }
}

void MainWindow::close() { gtk_window_close(window_); }

void MainWindow::toggle_fullscreen() {
  if (fullscreen_) {
    gtk_window_unfullscreen(window_);
  } else {
    gtk_window_fullscreen(window_);
  }
}

void MainWindow::toggle_maximized() {
  if (maximized_) {
    gtk_window_unmaximize(window_);
  } else {
    gtk_window_maximize(window_);
  }
}

void MainWindow::minimize() { gtk_window_iconify(window_); }

void MainWindow::run_editing_command(const char* command) {
  webkit_web_view_execute_editing_command(view_, command);
}

void MainWindow::run_page_command(const char* command) {
  // The page ignores its command keys while one of its dialogs is open (a
  // half-typed listing must not be navigated away from); the menu keeps to
  // that. A page that is not the app's (none loaded yet) has no commands.
  const std::string script =
      "(() => { const run = window.parcelwiseCommand;"
      " if (typeof run !== 'function' || document.querySelector(\"[aria-modal='true']\")) return false;"
      " return run('" + std::string(command) + "'); })()";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

gboolean MainWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  window->fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  window->maximized_ = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  return FALSE;
}

void MainWindow::on_destroy(GtkWidget*, gpointer self) {
  // The owner drops this object in the callback, so take the callback first.
  auto on_destroyed = std::move(static_cast<MainWindow*>(self)->on_destroyed_);
  on_destroyed();
}

}  // namespace parcelwise::platform
