#pragma once

#include <gtk/gtk.h>

#include <span>
#include <string>

namespace parcelwise::platform {

// One entry of the menu bar. Entries of the same menu and section sit
// together; sections are divided by separators. An entry without an action
// makes an empty menu (Help). Several entries may share one action.
struct MenuEntry {
  const char* menu;         // "{product}" stands for the product name
  int section;
  const char* action;       // name in the application's action map
  const char* label;        // may hold "{product}" too
  const char* accelerator;  // GTK accelerator, or nullptr
  void (*activate)(void* context);
};

// Builds both the actions (with their accelerators) and the menu model from
// one table, and makes the model the application's menu bar.
void install_menu_bar(GtkApplication* application, std::span<const MenuEntry> entries,
                      const std::string& product_name, void* context);

}  // namespace parcelwise::platform
