#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

#include "core/app_description.h"

namespace parcelwise::platform {

// The window "main": the web view that fills it, the title, the icon and the
// size limits. It destroys itself when closed.
class MainWindow {
 public:
  MainWindow(GtkApplication* application, WebKitWebContext* context,
             const AppDescription& description, bool automation,
             std::function<void()> on_destroyed);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  GtkWindow* window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }

  void close();
  void toggle_fullscreen();
  void toggle_maximized();
  void minimize();
  void run_editing_command(const char* command);
  // One of the page's keyboard commands ("go-listings"), as its keys give it.
  void run_page_command(const char* command);

 private:
  static gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer);
  static void on_realize(GtkWidget*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  int inner_width_;
  int inner_height_;
  bool fullscreen_ = false;
  bool maximized_ = false;
  std::function<void()> on_destroyed_;
};

}  // namespace parcelwise::platform
