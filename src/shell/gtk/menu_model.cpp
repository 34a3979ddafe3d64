/*
 * Builds GTK menu widgets from trees of MenuNode and keeps every widget in step with its node.
 * build_menu_shell fills a shell through the mutually recursive fill and build_item. Each widget
 * holds a heap shared_ptr to its node as object data and is listed in the node's views, and its
 * destroy handler takes it out of that list again. The insert, remove and update functions walk
 * those views, so a node shown in several places changes everywhere at once. An activated item
 * either runs a standard action on the web view it targets or sends "menu-item-click" to the page
 * that owns it. The two tables map kinds and standard items to and from their names.
 */
#include "shell/gtk/menu_model.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <utility>

#include "shell/gtk/app_state.h"
#include "shell/gtk/bridge_state.h"
#include "shell/gtk/page_resources.h"
#include "shell/gtk/pixbuf.h"
#include "shell/gtk/window.h"

namespace velquin::shell {
namespace {

constexpr const char* kNodeKey = "velquin-menu-node";
constexpr const char* kLabelKey = "velquin-menu-label";
constexpr const char* kImageKey = "velquin-menu-image";
constexpr const char* kAccelGroupKey = "velquin-accel-group";
// Icons in menus are shown at this size whatever the image's own.
constexpr int kIconSize = 16;

struct KindName {
    MenuKind kind;
    std::string_view name;
};
// Names for kind_name and kind_from_name, found by linear search. Item is named "MenuItem".
constexpr KindName kKinds[] = {
    {MenuKind::Menu, "Menu"},
    {MenuKind::Submenu, "Submenu"},
    {MenuKind::Item, "MenuItem"},
    {MenuKind::Check, "Check"},
    {MenuKind::Icon, "Icon"},
    {MenuKind::Separator, "Separator"},
    {MenuKind::Predefined, "Predefined"},
};

struct StandardInfo {
    StandardItem item;
    std::string_view name;
    std::string_view text;  // empty: the product's name decides
    std::string_view accelerator;
};
// Each row's name becomes the node's id in make_standard_item. Empty accelerators give no
// shortcut, and About's empty text is built from the product's name.
constexpr StandardInfo kStandard[] = {
    {StandardItem::Undo, "Undo", "撤销", "Ctrl+Z"},
    {StandardItem::Redo, "Redo", "重做", "Ctrl+Shift+Z"},
    {StandardItem::Cut, "Cut", "剪切", "Ctrl+X"},
    {StandardItem::Copy, "Copy", "复制", "Ctrl+C"},
    {StandardItem::Paste, "Paste", "粘贴", "Ctrl+V"},
    {StandardItem::SelectAll, "SelectAll", "全选", "Ctrl+A"},
    {StandardItem::Minimize, "Minimize", "最小化", ""},
    {StandardItem::Maximize, "Maximize", "最大化", ""},
    {StandardItem::Fullscreen, "Fullscreen", "全屏", "F11"},
    {StandardItem::CloseWindow, "CloseWindow", "关闭窗口", "Ctrl+W"},
    {StandardItem::About, "About", "", ""},
    {StandardItem::Separator, "Separator", "", ""},
};

// The result of find_if is dereferenced without a check, which holds because every StandardItem
// enumerator has a row in kStandard.
const StandardInfo& info_of(StandardItem item) {
    return *std::find_if(std::begin(kStandard), std::end(kStandard),
                         [&](const StandardInfo& i) { return i.item == item; });
}

// Null for widgets that link never touched, for example the boxes and labels inside an item.
MenuNode* node_of(GtkWidget* widget) {
    auto* held =
        static_cast<std::shared_ptr<MenuNode>*>(g_object_get_data(G_OBJECT(widget), kNodeKey));
    return held ? held->get() : nullptr;
}

// Deleting the heap shared_ptr drops this widget's share of the node.
void free_held(gpointer data) {
    delete static_cast<std::shared_ptr<MenuNode>*>(data);
}

// For a submenu, both the item and its GtkMenu are linked and share one view entry, so destroying
// either removes the pair.
void on_view_destroyed(GtkWidget* widget, gpointer) {
    MenuNode* node = node_of(widget);
    if (!node) return;
    std::erase_if(node->views,
                  [&](const MenuNode::View& v) { return v.item == widget || v.shell == widget; });
}

// The widget keeps the node alive, and leaves the node's views when destroyed.
void link(GtkWidget* widget, const std::shared_ptr<MenuNode>& node) {
    g_object_set_data_full(G_OBJECT(widget), kNodeKey, new std::shared_ptr<MenuNode>(node),
                           free_held);
    g_signal_connect(widget, "destroy", G_CALLBACK(on_view_destroyed), nullptr);
}

GdkModifierType modifiers_of(const Accelerator& a) {
    int mods = 0;
    if (a.control) mods |= GDK_CONTROL_MASK;
    if (a.shift) mods |= GDK_SHIFT_MASK;
    // Alt is taken as GDK's first modifier, MOD1.
    if (a.alt) mods |= GDK_MOD1_MASK;
    if (a.super) mods |= GDK_SUPER_MASK;
    return static_cast<GdkModifierType>(mods);
}

guint keyval_of(const Accelerator& a) {
    return gdk_keyval_from_name(a.key.c_str());
}

// Only shells filled with a group carry it, so popup menus built without one yield null here.
GtkAccelGroup* accel_group_of(GtkWidget* shell) {
    return shell ? static_cast<GtkAccelGroup*>(g_object_get_data(G_OBJECT(shell), kAccelGroupKey))
                 : nullptr;
}

// The web view the item acts on: that of the window whose menu bar or context menu holds it,
// else the one of the page that made it.
WebKitWebView* target_view(GtkWidget* item, const MenuNode& node) {
    GtkWidget* widget = item;
    while (widget) {
        GtkWidget* parent = gtk_widget_get_parent(widget);
        if (parent && GTK_IS_MENU(parent)) {
            widget = gtk_menu_get_attach_widget(GTK_MENU(parent));
            continue;
        }
        if (!parent) break;
        widget = parent;
    }
    auto bridge = node.bridge.lock();
    if (!bridge) return nullptr;
    for (const auto& [label, record] : bridge->app->windows()) {
        if (widget && record.window == widget) return record.view;
    }
    auto* owner = static_cast<WebKitWebView*>(const_cast<void*>(node.owner.view));
    return bridge->views.contains(owner) ? owner : nullptr;
}

void run_standard(GtkWidget* item, const MenuNode& node) {
    WebKitWebView* view = target_view(item, node);
    auto bridge = node.bridge.lock();
    if (!view || !bridge) return;
    // Editing commands go to the view, while the window commands act on the view's toplevel when
    // that is a GtkWindow.
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    auto* window = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
    const char* editing = nullptr;
    switch (node.standard) {
        case StandardItem::Undo:
            editing = WEBKIT_EDITING_COMMAND_UNDO;
            break;
        case StandardItem::Redo:
            editing = WEBKIT_EDITING_COMMAND_REDO;
            break;
        case StandardItem::Cut:
            editing = WEBKIT_EDITING_COMMAND_CUT;
            break;
        case StandardItem::Copy:
            editing = WEBKIT_EDITING_COMMAND_COPY;
            break;
        case StandardItem::Paste:
            editing = WEBKIT_EDITING_COMMAND_PASTE;
            break;
        case StandardItem::SelectAll:
            editing = WEBKIT_EDITING_COMMAND_SELECT_ALL;
            break;
        case StandardItem::Minimize:
            if (window) gtk_window_iconify(window);
            break;
        case StandardItem::Maximize:
            if (window && gtk_window_is_maximized(window)) {
                gtk_window_unmaximize(window);
            } else if (window) {
                gtk_window_maximize(window);
            }
            break;
        case StandardItem::Fullscreen: {
            GdkWindow* gdk = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
            // Without a GdkWindow the state reads as not fullscreen, so the item then asks for
            // fullscreen.
            bool full = gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN);
            if (window && full) gtk_window_unfullscreen(window);
            if (window && !full) gtk_window_fullscreen(window);
            break;
        }
        case StandardItem::CloseWindow:
            if (auto label = bridge->app->label_of_view(view)) {
                // After the menu has finished with its item.
                AppState* app = bridge->app;
                // The close is posted so it runs after the activate handler returns. run is false
                // when the queue was closed first, and the window is then left alone.
                app->main_queue().post([app, label = *label](bool run) {
                    if (run) request_close(*app, label);
                });
            }
            break;
        case StandardItem::About: {
            const auto& identity = bridge->app->context.identity;
            GtkWidget* about = gtk_about_dialog_new();
            gtk_about_dialog_set_program_name(GTK_ABOUT_DIALOG(about),
                                              identity.product_name.c_str());
            gtk_about_dialog_set_version(GTK_ABOUT_DIALOG(about), identity.version.c_str());
            if (window) gtk_window_set_transient_for(GTK_WINDOW(about), window);
            gtk_window_set_modal(GTK_WINDOW(about), TRUE);
            // Any response, including closing the dialog, destroys it.
            g_signal_connect(about, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
            gtk_widget_show(about);
            break;
        }
        case StandardItem::Separator:
            break;
    }
    if (editing) webkit_web_view_execute_editing_command(view, editing);
}

void on_activate(GtkMenuItem* item, gpointer) {
    MenuNode* node = node_of(GTK_WIDGET(item));
    // A submenu's item is activated when it opens its menu: that is no click on an item.
    if (!node || node->syncing || node->kind == MenuKind::Submenu) return;
    // Standard items act locally and send nothing to the page.
    if (node->kind == MenuKind::Predefined) return run_standard(GTK_WIDGET(item), *node);
    if (node->kind == MenuKind::Check) {
        // GTK has already toggled this item, so the node takes its state and then mirrors it to
        // the node's other widgets.
        node->checked = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item));
        update_checked(*node);
    }
    auto bridge = node->bridge.lock();
    if (!bridge) return;
    Json payload = {{"id", node->id}};
    if (node->kind == MenuKind::Check) payload["checked"] = node->checked;
    deliver_event_to(*bridge, node->owner, "menu-item-click", payload);
}

void set_image(GtkWidget* image, GdkPixbuf* icon) {
    if (!icon) {
        gtk_image_clear(GTK_IMAGE(image));
        // Hidden, so an item without an icon leaves no gap before its text.
        gtk_widget_hide(image);
        return;
    }
    gtk_image_set_from_pixbuf(GTK_IMAGE(image), icon);
    gtk_widget_show(image);
}

void add_accelerator(GtkWidget* item, const Accelerator& a, GtkAccelGroup* group) {
    guint key = keyval_of(a);
    // Without a group, as in popup menus, the shortcut is only shown on the label and is not bound
    // to a key.
    if (group && key)
        gtk_widget_add_accelerator(item, "activate", group, key, modifiers_of(a),
                                   GTK_ACCEL_VISIBLE);
}

GtkWidget* build_item(const std::shared_ptr<MenuNode>& node, GtkAccelGroup* group);

// The group is stored on the shell, so later insert_child and update_accelerator calls can bind
// new items to it.
void fill(const std::shared_ptr<MenuNode>& menu, GtkWidget* shell, GtkAccelGroup* group) {
    if (group) g_object_set_data(G_OBJECT(shell), kAccelGroupKey, group);
    for (const auto& child : menu->children) {
        gtk_menu_shell_append(GTK_MENU_SHELL(shell), build_item(child, group));
    }
}

GtkWidget* build_item(const std::shared_ptr<MenuNode>& node, GtkAccelGroup* group) {
    // A predefined separator is built like a plain separator, with no label or image. each_label
    // and set_menu_icon therefore skip it.
    bool separator =
        node->kind == MenuKind::Separator ||
        (node->kind == MenuKind::Predefined && node->standard == StandardItem::Separator);
    GtkWidget* item;
    if (separator) {
        item = gtk_separator_menu_item_new();
    } else if (node->kind == MenuKind::Check) {
        item = gtk_check_menu_item_new();
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), node->checked);
    } else {
        item = gtk_menu_item_new();
    }
    if (!separator) {
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
        GtkWidget* image = gtk_image_new();
        GtkWidget* label = gtk_accel_label_new(node->text.c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        gtk_widget_set_hexpand(label, TRUE);
        gtk_box_pack_start(GTK_BOX(box), image, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(item), box);
        g_object_set_data(G_OBJECT(item), kLabelKey, label);
        g_object_set_data(G_OBJECT(item), kImageKey, image);
        gtk_widget_show_all(box);
        set_image(image, node->icon.get());
        gtk_widget_set_sensitive(item, node->enabled);
        if (node->accelerator) {
            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), keyval_of(*node->accelerator),
                                      modifiers_of(*node->accelerator));
            add_accelerator(item, *node->accelerator, group);
        }
    }
    GtkWidget* submenu = nullptr;
    if (node->kind == MenuKind::Submenu) {
        // The submenu's children are built first, all sharing the same group. Its GtkMenu is then
        // linked to the same node and recorded in the same view entry as the item.
        submenu = gtk_menu_new();
        fill(node, submenu, group);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
        link(submenu, node);
    }
    link(item, node);
    node->views.push_back({item, submenu});
    g_signal_connect(item, "activate", G_CALLBACK(on_activate), nullptr);
    gtk_widget_show(item);
    return item;
}

template <class F>
void each_label(MenuNode& node, F f) {
    for (const auto& view : node.views) {
        // Shell-only views of menus have no item, and separators have no stored label, so both are
        // skipped.
        if (!view.item) continue;
        auto* label = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(view.item), kLabelKey));
        if (label) f(view, label);
    }
}

}  // namespace

std::string_view kind_name(MenuKind kind) {
    for (const auto& k : kKinds) {
        if (k.kind == kind) return k.name;
    }
    // Empty for a kind with no row in kKinds.
    return "";
}

std::optional<MenuKind> kind_from_name(std::string_view name) {
    for (const auto& k : kKinds) {
        if (k.name == name) return k.kind;
    }
    return std::nullopt;
}

std::optional<StandardItem> standard_item_from_name(std::string_view name) {
    for (const auto& s : kStandard) {
        if (s.name == name) return s.item;
    }
    return std::nullopt;
}

std::shared_ptr<MenuNode> make_standard_item(StandardItem item, std::string_view product_name) {
    const StandardInfo& info = info_of(item);
    auto node = std::make_shared<MenuNode>();
    node->kind = MenuKind::Predefined;
    node->standard = item;
    node->id = std::string(info.name);
    // Only About has empty text and is not a separator, so its text is made from the fixed prefix,
    // a space and product_name.
    node->text = info.text.empty() && item == StandardItem::About
                     ? "关于 " + std::string(product_name)
                     : std::string(info.text);
    if (!info.accelerator.empty()) {
        // A parse failure leaves the item without an accelerator rather than failing.
        if (auto a = parse_accelerator(info.accelerator)) node->accelerator = *a;
    }
    return node;
}

GtkWidget* build_menu_shell(const std::shared_ptr<MenuNode>& menu, bool bar,
                            GtkAccelGroup* accel_group) {
    GtkWidget* shell = bar ? gtk_menu_bar_new() : gtk_menu_new();
    fill(menu, shell, accel_group);
    link(shell, menu);
    // Recorded with no item, so text, icon and check updates skip it, while insert_child and
    // remove_child still reach it.
    menu->views.push_back({nullptr, shell});
    gtk_widget_show(shell);
    return shell;
}

void insert_child(const std::shared_ptr<MenuNode>& menu, std::size_t position,
                  const std::shared_ptr<MenuNode>& item) {
    // position must be at most the number of children. For example, position 2 places the item
    // after the second child, both in the model and in every shell.
    menu->children.insert(menu->children.begin() + static_cast<std::ptrdiff_t>(position), item);
    // build_item adds views only to the new item, so iterating a copy keeps this loop unaffected
    // either way.
    auto views = menu->views;  // building may not change them, but stay safe
    for (const auto& view : views) {
        if (!view.shell) continue;
        gtk_menu_shell_insert(GTK_MENU_SHELL(view.shell),
                              build_item(item, accel_group_of(view.shell)),
                              static_cast<gint>(position));
    }
}

void remove_child(const std::shared_ptr<MenuNode>& menu, std::size_t position) {
    auto views = menu->views;
    for (const auto& view : views) {
        if (!view.shell) continue;
        GList* children = gtk_container_get_children(GTK_CONTAINER(view.shell));
        // The nth widget of each shell matches the nth child, because shells are filled in order
        // and changed at the same positions as the model. Its destruction removes the view from
        // the child through on_view_destroyed.
        if (auto* widget =
                static_cast<GtkWidget*>(g_list_nth_data(children, static_cast<guint>(position)))) {
            gtk_widget_destroy(widget);
        }
        g_list_free(children);
    }
    menu->children.erase(menu->children.begin() + static_cast<std::ptrdiff_t>(position));
}

void update_text(MenuNode& node) {
    each_label(node, [&](const MenuNode::View&, GtkWidget* label) {
        gtk_label_set_text(GTK_LABEL(label), node.text.c_str());
    });
}

void update_enabled(MenuNode& node) {
    for (const auto& view : node.views) {
        if (view.item) gtk_widget_set_sensitive(view.item, node.enabled);
    }
}

void update_checked(MenuNode& node) {
    // Set for the whole loop, because each set_active that changes state emits activate, which
    // on_activate must ignore.
    node.syncing = true;
    for (const auto& view : node.views) {
        if (view.item && GTK_IS_CHECK_MENU_ITEM(view.item)) {
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(view.item), node.checked);
        }
    }
    node.syncing = false;
}

void set_menu_icon(MenuNode& node, const Image* image) {
    node.icon.reset();
    if (image) {
        GdkPixbuf* full = pixbuf_of(*image);
        // Scaled to 16 by 16 whatever the aspect ratio, and the full-size pixbuf is released at
        // once. If scaling fails the icon stays empty and every image is hidden.
        GdkPixbuf* small = gdk_pixbuf_scale_simple(full, kIconSize, kIconSize, GDK_INTERP_BILINEAR);
        g_object_unref(full);
        if (small) node.icon.reset(small, g_object_unref);
    }
    for (const auto& view : node.views) {
        if (!view.item) continue;
        if (auto* widget =
                static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(view.item), kImageKey))) {
            set_image(widget, node.icon.get());
        }
    }
}

void update_accelerator(MenuNode& node, const std::optional<Accelerator>& previous) {
    each_label(node, [&](const MenuNode::View& view, GtkWidget* label) {
        // The group is read from the item's parent shell, because an item added later by
        // insert_child uses the group of the shell it joined.
        GtkWidget* shell = gtk_widget_get_parent(view.item);
        GtkAccelGroup* group = accel_group_of(shell);
        if (previous && group) {
            // The old binding can only be removed with its own key and modifiers, which is why the
            // previous accelerator is passed in.
            gtk_widget_remove_accelerator(view.item, group, keyval_of(*previous),
                                          modifiers_of(*previous));
        }
        if (node.accelerator) {
            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), keyval_of(*node.accelerator),
                                      modifiers_of(*node.accelerator));
            add_accelerator(view.item, *node.accelerator, group);
        } else {
            // A zero key clears the shortcut shown on the label.
            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), 0, GdkModifierType(0));
        }
    });
}

std::vector<std::uint64_t> inline_item_ids(const MenuNode& menu) {
    std::vector<std::uint64_t> ids;
    for (const auto& child : menu.children) {
        // A handed child is skipped together with its whole subtree. A child without an rid still
        // contributes the ids of its inline descendants.
        if (!child->made_inline || child->handed) continue;
        if (child->rid) ids.push_back(child->rid);
        const auto below = inline_item_ids(*child);
        ids.insert(ids.end(), below.begin(), below.end());
    }
    return ids;
}

std::size_t count_items(const MenuNode& menu, std::size_t limit) {
    std::size_t count = 0;
    for (const auto& child : menu.children) {
        // Stops once the count passes limit, so the result can exceed it. With limit 2 and five
        // plain children, the counts go 1, 2, 3, and then the loop breaks with 3.
        if (count > limit) break;
        // Each child counts itself plus its descendants, and the remaining budget is passed down.
        // min keeps the subtraction from wrapping once count exceeds limit.
        count += 1 + count_items(*child, limit - std::min(limit, count));
    }
    return count;
}

bool contains(const MenuNode& item, const MenuNode& menu) {
    // Identity is compared by address, not by id, and the search runs depth first through every
    // descendant of item.
    if (&item == &menu) return true;
    return std::any_of(item.children.begin(), item.children.end(),
                       [&](const auto& child) { return contains(*child, menu); });
}

}  // namespace velquin::shell
