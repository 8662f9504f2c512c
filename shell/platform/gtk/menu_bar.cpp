#include "menu_bar.h"

#include <set>
#include <string_view>

#include "glib_ptr.h"

namespace parcelwise::platform {
namespace {

std::string with_product(const char* text, const std::string& product_name) {
  std::string out = text;
  constexpr std::string_view placeholder = "{product}";
  if (const auto at = out.find(placeholder); at != std::string::npos) {
    out.replace(at, placeholder.size(), product_name);
  }
  return out;
}

struct ActionTarget {
  void (*activate)(void*);
  void* context;
};

void on_activate(GSimpleAction*, GVariant*, gpointer data) {
  const auto* target = static_cast<ActionTarget*>(data);
  target->activate(target->context);
}

}  // namespace

void install_menu_bar(GtkApplication* application, std::span<const MenuEntry> entries,
                      const std::string& product_name, void* context) {
  GObjectPtr<GMenu> bar(g_menu_new());
  std::set<std::string> installed;
  std::size_t i = 0;
  while (i < entries.size()) {
    const std::string_view menu_name = entries[i].menu;
    GObjectPtr<GMenu> menu(g_menu_new());
    while (i < entries.size() && entries[i].menu == menu_name) {
      const int section_number = entries[i].section;
      GObjectPtr<GMenu> section(g_menu_new());
      for (; i < entries.size() && entries[i].menu == menu_name && entries[i].section == section_number;
           ++i) {
        const MenuEntry& entry = entries[i];
        if (!entry.action) continue;
        const std::string detailed = std::string("app.") + entry.action;
        g_menu_append(section.get(), with_product(entry.label, product_name).c_str(), detailed.c_str());
        if (!installed.insert(entry.action).second) continue;

        GObjectPtr<GSimpleAction> action(g_simple_action_new(entry.action, nullptr));
        auto* target = new ActionTarget{entry.activate, context};
        g_signal_connect_data(action.get(), "activate", G_CALLBACK(on_activate), target,
                              [](gpointer data, GClosure*) { delete static_cast<ActionTarget*>(data); },
                              GConnectFlags{});
        g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(action.get()));
        if (entry.accelerator) {
          const char* accelerators[] = {entry.accelerator, nullptr};
          gtk_application_set_accels_for_action(application, detailed.c_str(), accelerators);
        }
      }
      g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(section.get()));
    }
    g_menu_append_submenu(bar.get(), with_product(std::string(menu_name).c_str(), product_name).c_str(),
                          G_MENU_MODEL(menu.get()));
  }
  gtk_application_set_menubar(application, G_MENU_MODEL(bar.get()));
}

}  // namespace parcelwise::platform
