#pragma once
// Menus and menu items held for pages, and the GTK widgets that show them. One node may be shown
// in many places at once (a window's menu bar, a context menu, a tray icon's menu): every
// change to a node reaches all its widgets. A widget keeps the node it shows alive.
#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/accelerator.h"
#include "shell/image.h"
#include "shell/resource_table.h"

namespace velquin::shell {

struct BridgeState;

enum class MenuKind { Menu, Submenu, Item, Check, Icon, Separator, Predefined };

// The standard items, wired to the window (or web view) in which they are used.
enum class StandardItem {
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    SelectAll,
    Minimize,
    Maximize,
    Fullscreen,
    CloseWindow,
    About,
    Separator,
};

std::string_view kind_name(MenuKind kind);
std::optional<MenuKind> kind_from_name(std::string_view name);
std::optional<StandardItem> standard_item_from_name(std::string_view name);

struct MenuNode : Resource {
    MenuKind kind = MenuKind::Item;
    std::string id;
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::optional<Accelerator> accelerator;
    std::shared_ptr<GdkPixbuf> icon;  // at menu size, shared by all its widgets
    StandardItem standard = StandardItem::Separator;
    std::vector<std::shared_ptr<MenuNode>> children;  // of a menu or submenu
    std::uint64_t rid = 0;                            // the id it was last handed out under
    bool made_inline = false;  // from options inside the call that made or filled its menu
    bool handed = false;       // its id has been given to the page in a reference
    std::weak_ptr<BridgeState> bridge;

    // The widgets that show it: for an item its menu items; for a menu the menu shells; for a
    // submenu both (the item and its GtkMenu).
    struct View {
        GtkWidget* item = nullptr;
        GtkWidget* shell = nullptr;
    };
    std::vector<View> views;
    bool syncing = false;  // while the shell itself sets the check marks

    std::string_view type_name() const override {
        return kind == MenuKind::Menu || this->kind == MenuKind::Submenu ? "menu" : "menu item";
    }
    bool has_items() const { return kind == MenuKind::Menu || kind == MenuKind::Submenu; }
    bool has_text() const { return kind != MenuKind::Menu && kind != MenuKind::Separator; }
};

// A standard item with its default text and accelerator.
std::shared_ptr<MenuNode> make_standard_item(StandardItem item, std::string_view product_name);

// A new menu shell (a menu bar, or a popup menu) showing the menu; its accelerators are
// added to `accel_group` when one is given.
GtkWidget* build_menu_shell(const std::shared_ptr<MenuNode>& menu, bool bar,
                            GtkAccelGroup* accel_group);

// The model changed: every widget of the node follows.
void insert_child(const std::shared_ptr<MenuNode>& menu, std::size_t position,
                  const std::shared_ptr<MenuNode>& item);
void remove_child(const std::shared_ptr<MenuNode>& menu, std::size_t position);
void update_text(MenuNode& node);
void update_enabled(MenuNode& node);
void update_checked(MenuNode& node);
// The node shows the image (none when null) in all its widgets.
void set_menu_icon(MenuNode& node, const Image* image);
void update_accelerator(MenuNode& node, const std::optional<Accelerator>& previous);

// The ids of the items below `menu` that were made inline with it and never given to the
// page: the page cannot close them, so they go with the menu's own id.
std::vector<std::uint64_t> inline_item_ids(const MenuNode& menu);

// True when `item` is `menu` or holds it somewhere below.
bool contains(const MenuNode& item, const MenuNode& menu);

// The items one menu may hold, those of its submenus included: its widgets are made on the
// main loop in one go, about half a millisecond an item.
inline constexpr std::size_t kMaxMenuItems = 1000;
inline constexpr std::string_view kTooManyItems =
    "invalid menu items: a menu holds at most 1000 items, those of its submenus included";

// The items below `menu`, counted until there are more than `limit`.
std::size_t count_items(const MenuNode& menu, std::size_t limit = kMaxMenuItems);

}  // namespace velquin::shell
