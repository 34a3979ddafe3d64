#include "shell/gtk/menu_bars.h"

#include <gtk/gtk.h>

#include <vector>

#include "shell/gtk/app_state.h"
#include "shell/gtk/bridge_state.h"
#include "shell/gtk/page_resources.h"

namespace velquin::shell {
namespace {

constexpr const char* kBoxKey = "velquin-menu-box";
constexpr const char* kBarKey = "velquin-menu-bar";
constexpr const char* kShownKey = "velquin-menu-shown";
constexpr const char* kAccelKey = "velquin-window-accels";

MenuBars& bars_of(BridgeState& bridge) {
    if (!bridge.menu_bars) bridge.menu_bars = std::make_shared<MenuBars>();
    return *bridge.menu_bars;
}

// The window's content becomes a column: the bar on top, the web view below it.
GtkWidget* column_of(GtkWidget* window, GtkWidget* view) {
    if (auto* box = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), kBoxKey))) {
        return box;
    }
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    g_object_ref(view);
    gtk_container_remove(GTK_CONTAINER(window), view);
    gtk_box_pack_end(GTK_BOX(box), view, TRUE, TRUE, 0);
    g_object_unref(view);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_widget_show(box);
    g_object_set_data(G_OBJECT(window), kBoxKey, box);
    return box;
}

GtkAccelGroup* accels_of(GtkWidget* window) {
    if (auto* group = static_cast<GtkAccelGroup*>(g_object_get_data(G_OBJECT(window), kAccelKey))) {
        return group;
    }
    GtkAccelGroup* group = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(window), group);
    g_object_set_data_full(G_OBJECT(window), kAccelKey, group, g_object_unref);
    return group;
}

void refresh(BridgeState& bridge, const std::string& label) {
    auto record = bridge.app->find_window(label);
    if (!record || gtk_widget_in_destruction(record->window)) return;
    MenuBars& bars = bars_of(bridge);
    auto own = bars.window_menus.find(label);
    const auto& held = own != bars.window_menus.end() ? own->second : bars.app_menu;
    MenuNode* menu = held.get();
    GObject* window = G_OBJECT(record->window);
    if (g_object_get_data(window, kShownKey) == menu) return;
    if (auto* bar = static_cast<GtkWidget*>(g_object_get_data(window, kBarKey))) {
        gtk_widget_destroy(bar);
    }
    g_object_set_data(window, kBarKey, nullptr);
    g_object_set_data(window, kShownKey, menu);
    if (!menu) return;
    GtkWidget* box = column_of(record->window, GTK_WIDGET(record->view));
    GtkWidget* bar = build_menu_shell(held, true, accels_of(record->window));
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    g_object_set_data(window, kBarKey, bar);
}

}  // namespace

void set_window_menu(BridgeState& bridge, const std::string& label,
                     std::shared_ptr<MenuNode> menu) {
    bars_of(bridge).window_menus[label] = std::move(menu);
    refresh(bridge, label);
}

void set_app_menu(BridgeState& bridge, std::shared_ptr<MenuNode> menu) {
    bars_of(bridge).app_menu = std::move(menu);
    for (const auto& [label, record] : bridge.app->windows()) refresh(bridge, label);
}

void show_app_menu_in(BridgeState& bridge, const std::string& window_label) {
    if (bridge.menu_bars && bridge.menu_bars->app_menu) refresh(bridge, window_label);
}

void remove_menu_bars_of(BridgeState& bridge, const void* view) {
    if (!bridge.menu_bars) return;
    MenuBars& bars = *bridge.menu_bars;
    if (bars.app_menu && bars.app_menu->owner.view == view) bars.app_menu.reset();
    std::erase_if(bars.window_menus,
                  [&](const auto& entry) { return entry.second->owner.view == view; });
    for (const auto& [label, record] : bridge.app->windows()) refresh(bridge, label);
}

}  // namespace velquin::shell
