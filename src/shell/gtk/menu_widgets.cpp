/*
 * Builds GTK menu bars and popup menus from a MenuNode tree and keeps every widget showing a node
 * in step with later changes to that node. Each built widget holds a shared_ptr to its node under
 * kNodeKey. The node's native slot, a GtkMenuViews, lists the item and shell widgets that show it,
 * so show_changed, show_inserted and show_removed can reach every copy of a node at once. A widget
 * leaves that list on "destroy". Clicks pass through on_activate to menu_item_clicked, with the
 * window label found by walking up from the item. The accel group and the window label are stored
 * as object data on shells and read back whenever items are built or changed later.
 */
#include "shell/gtk/menu_widgets.h"

#include <utility>
#include <vector>

#include "shell/gtk/pixbuf.h"

namespace velquin::shell {
namespace {

// Object-data keys: the node's holder on every linked widget, the label and the image inside an
// item's box, the accel group on a shell, and a heap std::string owned by a top-level shell.
constexpr const char* kNodeKey = "velquin-menu-node";
constexpr const char* kLabelKey = "velquin-menu-label";
constexpr const char* kImageKey = "velquin-menu-image";
constexpr const char* kAccelGroupKey = "velquin-accel-group";
constexpr const char* kWindowKey = "velquin-menu-window";
// Icons in menus are shown at this size whatever the image's own.
constexpr int kIconSize = 16;

// The widgets that show a node: for an item its menu items; for a menu the menu shells; for a
// submenu both (the item and its GtkMenu).
struct GtkMenuViews : MenuNodeNative {
    // For a top-level shell from build_menu_shell the item is null; for a plain item the shell is
    // null; a submenu fills in both.
    struct View {
        GtkWidget* item = nullptr;
        GtkWidget* shell = nullptr;
    };
    std::vector<View> views;
    bool syncing = false;             // while the shell itself sets the check marks
    std::shared_ptr<GdkPixbuf> icon;  // at menu size, shared by all its widgets
};

GtkMenuViews& views_of(MenuNode& node) {
    if (!node.native) node.native = std::make_unique<GtkMenuViews>();
    return static_cast<GtkMenuViews&>(*node.native);
}

// Null for any widget that was never passed to link.
MenuNode* node_of(GtkWidget* widget) {
    auto* held =
        static_cast<std::shared_ptr<MenuNode>*>(g_object_get_data(G_OBJECT(widget), kNodeKey));
    return held ? held->get() : nullptr;
}

// Destroy notify for the heap shared_ptr; it releases the widget's hold on the node when the data
// goes with the widget.
void free_held(gpointer data) {
    delete static_cast<std::shared_ptr<MenuNode>*>(data);
}

// Drops every View naming this widget, so a submenu's entry goes when either its item or its
// GtkMenu is destroyed, whichever comes first.
void on_view_destroyed(GtkWidget* widget, gpointer) {
    MenuNode* node = node_of(widget);
    if (!node) return;
    std::erase_if(views_of(*node).views, [&](const GtkMenuViews::View& v) {
        return v.item == widget || v.shell == widget;
    });
}

// The widget keeps the node alive, and leaves the node's views when destroyed.
void link(GtkWidget* widget, const std::shared_ptr<MenuNode>& node) {
    // This heap copy of the shared_ptr keeps the node alive for as long as the widget holds the
    // data.
    g_object_set_data_full(G_OBJECT(widget), kNodeKey, new std::shared_ptr<MenuNode>(node),
                           free_held);
    g_signal_connect(widget, "destroy", G_CALLBACK(on_view_destroyed), nullptr);
}

// For example, control and shift give GDK_CONTROL_MASK | GDK_SHIFT_MASK; alt maps to MOD1.
GdkModifierType modifiers_of(const Accelerator& a) {
    int mods = 0;
    if (a.control) mods |= GDK_CONTROL_MASK;
    if (a.shift) mods |= GDK_SHIFT_MASK;
    if (a.alt) mods |= GDK_MOD1_MASK;
    if (a.super) mods |= GDK_SUPER_MASK;
    return static_cast<GdkModifierType>(mods);
}

guint keyval_of(const Accelerator& a) {
    return gdk_keyval_from_name(a.key.c_str());
}

// Null for a null shell, and for a shell that was built without a group.
GtkAccelGroup* accel_group_of(GtkWidget* shell) {
    return shell ? static_cast<GtkAccelGroup*>(g_object_get_data(G_OBJECT(shell), kAccelGroupKey))
                 : nullptr;
}

const std::string* window_label_of(GtkWidget* widget) {
    return static_cast<const std::string*>(g_object_get_data(G_OBJECT(widget), kWindowKey));
}

// The window whose menu bar or context menu holds the item; none in a tray icon's menu.
std::optional<std::string> window_of(GtkWidget* item) {
    // A popup menu's widget parent is its own toplevel, not the item that opens it. So when the
    // parent is a GtkMenu, the menu's own label is checked and the walk jumps to its attach
    // widget. Example: an item in a menu-bar submenu goes from the item to its GtkMenu, then to
    // the submenu item, and finally to the menu bar, which carries the label.
    GtkWidget* widget = item;
    while (widget) {
        if (const auto* label = window_label_of(widget)) return *label;
        GtkWidget* parent = gtk_widget_get_parent(widget);
        if (parent && GTK_IS_MENU(parent)) {
            if (const auto* label = window_label_of(parent)) return *label;
            widget = gtk_menu_get_attach_widget(GTK_MENU(parent));
            continue;
        }
        widget = parent;
    }
    return std::nullopt;
}

// Ignores widgets with no node, and the activations raised while show_checked sets the marks.
void on_activate(GtkMenuItem* item, gpointer) {
    MenuNode* node = node_of(GTK_WIDGET(item));
    if (!node || views_of(*node).syncing) return;
    menu_item_clicked(*node, window_of(GTK_WIDGET(item)));
}

// A missing icon clears the image and also hides it, so it takes no room in the box before the
// label.
void set_image(GtkWidget* image, GdkPixbuf* icon) {
    if (!icon) {
        gtk_image_clear(GTK_IMAGE(image));
        gtk_widget_hide(image);
        return;
    }
    gtk_image_set_from_pixbuf(GTK_IMAGE(image), icon);
    gtk_widget_show(image);
}

// Binds the key only when a group is given and the keyval is nonzero. The label may still show the
// shortcut without a binding.
void add_accelerator(GtkWidget* item, const Accelerator& a, GtkAccelGroup* group) {
    guint key = keyval_of(a);
    if (group && key)
        gtk_widget_add_accelerator(item, "activate", group, key, modifiers_of(a),
                                   GTK_ACCEL_VISIBLE);
}

// fill and build_item call each other to build nested submenus.
GtkWidget* build_item(const std::shared_ptr<MenuNode>& node, GtkAccelGroup* group);

// The group is stored on the shell so that show_inserted and show_accelerator can find it later.
// Children are appended in order, so a child's index equals its position in the shell, which
// show_removed relies on.
void fill(const std::shared_ptr<MenuNode>& menu, GtkWidget* shell, GtkAccelGroup* group) {
    if (group) g_object_set_data(G_OBJECT(shell), kAccelGroupKey, group);
    for (const auto& child : menu->children) {
        gtk_menu_shell_append(GTK_MENU_SHELL(shell), build_item(child, group));
    }
}

GtkWidget* build_item(const std::shared_ptr<MenuNode>& node, GtkAccelGroup* group) {
    // Separators get no box, label or image, so each_label and show_icon pass over them. They are
    // still linked and recorded.
    bool separator = node->is_separator();
    GtkWidget* item;
    if (separator) {
        item = gtk_separator_menu_item_new();
    } else if (node->kind == MenuKind::Check) {
        item = gtk_check_menu_item_new();
        // The mark is set before "activate" is connected below, so this initial state is not
        // reported as a click.
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), node->checked);
    } else {
        item = gtk_menu_item_new();
    }
    if (!separator) {
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
        GtkWidget* image = gtk_image_new();
        // The shortcut text on this label comes only from gtk_accel_label_set_accel, here and in
        // show_accelerator.
        GtkWidget* label = gtk_accel_label_new(node->text.c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        gtk_widget_set_hexpand(label, TRUE);
        gtk_box_pack_start(GTK_BOX(box), image, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(item), box);
        g_object_set_data(G_OBJECT(item), kLabelKey, label);
        g_object_set_data(G_OBJECT(item), kImageKey, image);
        // Everything is shown first so that set_image's hide, for a node without an icon, is the
        // state that stays.
        gtk_widget_show_all(box);
        // Uses the node's cached menu-size pixbuf, which stays empty until show_icon has run for
        // this node.
        set_image(image, views_of(*node).icon.get());
        gtk_widget_set_sensitive(item, node->enabled);
        if (node->accelerator) {
            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), keyval_of(*node->accelerator),
                                      modifiers_of(*node->accelerator));
            add_accelerator(item, *node->accelerator, group);
        }
    }
    GtkWidget* submenu = nullptr;
    if (node->kind == MenuKind::Submenu) {
        submenu = gtk_menu_new();
        fill(node, submenu, group);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
        // The submenu is linked too, so it also holds the node and drops the entry when it is
        // destroyed.
        link(submenu, node);
    }
    link(item, node);
    // Each build adds one View, so a node shown in both a menu bar and a context menu has two
    // entries.
    views_of(*node).views.push_back({item, submenu});
    g_signal_connect(item, "activate", G_CALLBACK(on_activate), nullptr);
    gtk_widget_show(item);
    return item;
}

// Calls f only for views that have an item with a stored label, which skips top-level shells and
// separators.
template <class F>
void each_label(MenuNode& node, F f) {
    for (const auto& view : views_of(node).views) {
        if (!view.item) continue;
        auto* label = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(view.item), kLabelKey));
        if (label) f(view, label);
    }
}

void show_text(MenuNode& node) {
    each_label(node, [&](const GtkMenuViews::View&, GtkWidget* label) {
        gtk_label_set_text(GTK_LABEL(label), node.text.c_str());
    });
}

void show_enabled(MenuNode& node) {
    for (const auto& view : views_of(node).views) {
        if (view.item) gtk_widget_set_sensitive(view.item, node.enabled);
    }
}

// gtk_check_menu_item_set_active emits "activate" when the state changes. The syncing flag makes
// on_activate ignore these, so marks set by code are not reported as clicks. Items that are not
// check items are skipped.
void show_checked(MenuNode& node) {
    GtkMenuViews& native = views_of(node);
    native.syncing = true;
    for (const auto& view : native.views) {
        if (view.item && GTK_IS_CHECK_MENU_ITEM(view.item)) {
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(view.item), node.checked);
        }
    }
    native.syncing = false;
}

// The image is scaled to 16 by 16 whatever its aspect. The full-size pixbuf is released right
// after scaling. If scaling yields null, the cache stays empty and every image is cleared.
void show_icon(MenuNode& node) {
    GtkMenuViews& native = views_of(node);
    // Reset first, so that removing the node's icon clears the images in every view.
    native.icon.reset();
    if (node.icon) {
        GdkPixbuf* full = pixbuf_of(*node.icon);
        GdkPixbuf* small = gdk_pixbuf_scale_simple(full, kIconSize, kIconSize, GDK_INTERP_BILINEAR);
        g_object_unref(full);
        // The shared_ptr owns the single scaled reference and unrefs it when replaced; each
        // GtkImage takes its own reference.
        if (small) native.icon.reset(small, g_object_unref);
    }
    for (const auto& view : native.views) {
        if (!view.item) continue;
        if (auto* widget =
                static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(view.item), kImageKey))) {
            set_image(widget, native.icon.get());
        }
    }
}

// GTK removes a binding by key and modifiers, so the old accelerator is needed to undo it. The
// group is read from the item's parent shell, where fill stored it. Example: going from Ctrl+S to
// Ctrl+Shift+S removes (s, CONTROL) and then adds (s, CONTROL|SHIFT).
void show_accelerator(MenuNode& node, const std::optional<Accelerator>& previous) {
    each_label(node, [&](const GtkMenuViews::View& view, GtkWidget* label) {
        GtkWidget* shell = gtk_widget_get_parent(view.item);
        GtkAccelGroup* group = accel_group_of(shell);
        if (previous && group) {
            gtk_widget_remove_accelerator(view.item, group, keyval_of(*previous),
                                          modifiers_of(*previous));
        }
        if (node.accelerator) {
            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), keyval_of(*node.accelerator),
                                      modifiers_of(*node.accelerator));
            add_accelerator(view.item, *node.accelerator, group);
        } else {
            // A keyval of 0 blanks the shortcut text.
            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), 0, GdkModifierType(0));
        }
    });
}

// Destroy notify for the window label string attached in build_menu_shell.
void free_label(gpointer data) {
    delete static_cast<std::string*>(data);
}

}  // namespace

GtkWidget* build_menu_shell(const std::shared_ptr<MenuNode>& menu, bool bar,
                            GtkAccelGroup* accel_group, const std::optional<std::string>& window) {
    GtkWidget* shell = bar ? gtk_menu_bar_new() : gtk_menu_new();
    if (window) {
        // The label sits on the shell itself, where window_of finds it for every item beneath.
        g_object_set_data_full(G_OBJECT(shell), kWindowKey, new std::string(*window), free_label);
    }
    fill(menu, shell, accel_group);
    link(shell, menu);
    // The shell's View has no item, so it receives inserts and removals but no label, check or
    // icon updates.
    views_of(*menu).views.push_back({nullptr, shell});
    gtk_widget_show(shell);
    return shell;
}

// Expects the new child to be in menu->children at position already. A fresh item is built for
// each shell showing the menu, with that shell's own group, at the same index.
void show_inserted(const std::shared_ptr<MenuNode>& menu, std::size_t position) {
    const auto& item = menu->children[position];
    auto views = views_of(*menu).views;  // building may not change them, but stay safe
    for (const auto& view : views) {
        if (!view.shell) continue;
        gtk_menu_shell_insert(GTK_MENU_SHELL(view.shell),
                              build_item(item, accel_group_of(view.shell)),
                              static_cast<gint>(position));
    }
}

// Finds the widget by index in each shell, which works because shell order matches child order.
// Destroying the item also removes its View from the child node through on_view_destroyed.
void show_removed(MenuNode& menu, std::size_t position) {
    auto views = views_of(menu).views;
    for (const auto& view : views) {
        if (!view.shell) continue;
        GList* children = gtk_container_get_children(GTK_CONTAINER(view.shell));
        if (auto* widget =
                static_cast<GtkWidget*>(g_list_nth_data(children, static_cast<guint>(position)))) {
            gtk_widget_destroy(widget);
        }
        g_list_free(children);
    }
}

// previous is read only for an accelerator change.
void show_changed(MenuNode& node, MenuChange change, const std::optional<Accelerator>& previous) {
    switch (change) {
        case MenuChange::Text:
            return show_text(node);
        case MenuChange::Enabled:
            return show_enabled(node);
        case MenuChange::Checked:
            return show_checked(node);
        case MenuChange::Icon:
            return show_icon(node);
        case MenuChange::Accelerator:
            return show_accelerator(node, previous);
    }
}

}  // namespace velquin::shell
