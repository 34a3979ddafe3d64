/*
 * Attaches menus made by build_menu_shell to a window, either as a bar above its web view or as a
 * popup menu placed at a page point or at the pointer. The window keeps its column box, its
 * current bar and its accelerator group as GObject data under fixed keys. Repeated calls therefore
 * reuse the box and the group and replace only the bar. A popup is destroyed from an idle callback
 * once it is deactivated.
 */
#include "shell/gtk/menu_bars.h"

#include <gtk/gtk.h>

#include "shell/gtk/menu_widgets.h"

namespace velquin::shell {
namespace {

constexpr const char* kBoxKey = "velquin-menu-box";
constexpr const char* kBarKey = "velquin-menu-bar";
constexpr const char* kAccelKey = "velquin-window-accels";

// The window's content becomes a column: the bar on top, the web view below it.
GtkWidget* column_of(GtkWidget* window, GtkWidget* view) {
    if (auto* box = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), kBoxKey))) {
        return box;
    }
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // The extra reference keeps the view alive between leaving the window, which drops the
    // container's hold on it, and entering the box.
    g_object_ref(view);
    gtk_container_remove(GTK_CONTAINER(window), view);
    // Packed at the end, so a bar packed at the start sits above the view.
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
    // The window's data holds the group's creation reference and releases it when the window is
    // finalized. The window keeps its own reference, taken by gtk_window_add_accel_group.
    g_object_set_data_full(G_OBJECT(window), kAccelKey, group, g_object_unref);
    return group;
}

void destroy_later(GtkMenuShell* menu, gpointer) {
    // After the clicked item has been activated.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer widget) -> gboolean {
            gtk_widget_destroy(GTK_WIDGET(widget));
            return G_SOURCE_REMOVE;
        },
        menu, nullptr);
}

}  // namespace

void gtk_show_menu_bar(AppState& app, const std::string& label,
                       const std::shared_ptr<MenuNode>& menu) {
    auto record = app.find_window(label);
    if (!record || gtk_widget_in_destruction(record->window)) return;
    GObject* window = G_OBJECT(record->window);
    if (auto* bar = static_cast<GtkWidget*>(g_object_get_data(window, kBarKey))) {
        gtk_widget_destroy(bar);
    }
    // Cleared even when no bar was stored, so the key never points at a destroyed widget.
    g_object_set_data(window, kBarKey, nullptr);
    // A null menu leaves the window with no bar, but the column box stays for later bars.
    if (!menu) return;
    GtkWidget* box = column_of(record->window, GTK_WIDGET(record->view));
    GtkWidget* bar = build_menu_shell(menu, true, accels_of(record->window), label);
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    g_object_set_data(window, kBarKey, bar);
}

Result<void> gtk_popup_menu(AppState& app, const std::string& label,
                            const std::shared_ptr<MenuNode>& menu,
                            std::optional<BuiltinHost::PagePoint> at) {
    auto record = app.find_window(label);
    if (!record) return make_error("the window was closed");
    GtkWidget* anchor = GTK_WIDGET(record->view);
    GdkWindow* surface = gtk_widget_get_window(record->window);
    if (!surface || !gtk_widget_get_mapped(record->window)) {
        return make_error("the window is not shown");
    }
    GtkWidget* popup = build_menu_shell(menu, false, nullptr, label);
    // Attaching the menu to the view lets its items climb from the menu to the window they act on.
    gtk_menu_attach_to_widget(GTK_MENU(popup), anchor, nullptr);
    g_signal_connect(popup, "deactivate", G_CALLBACK(destroy_later), nullptr);
    if (!at) {
        gtk_menu_popup_at_pointer(GTK_MENU(popup), nullptr);
        return {};
    }
    // The page's point is in its view; the menu is placed in the window.
    int x = 0, y = 0;
    // Fractional page coordinates are truncated, then shifted by the view's offset in the window.
    // For example, (10.7, 20.2) in a view 30 pixels below the window's top edge and flush with its
    // left edge gives (10, 50).
    gtk_widget_translate_coordinates(anchor, record->window, static_cast<int>(at->x),
                                     static_cast<int>(at->y), &x, &y);
    // The 1 by 1 rectangle with north-west gravity on both sides puts the menu's top-left corner
    // at the point.
    GdkRectangle rect{x, y, 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(popup), surface, &rect, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, nullptr);
    return {};
}

}  // namespace velquin::shell
