#pragma once
// Menus and menu items held for pages. One node may be shown in many places at once (a window's
// menu bar, a context menu, a tray icon's menu): every change to a node reaches each host's
// native menus through the show_* steps, which every host defines for itself.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/accelerator.h"
#include "shell/image.h"
#include "shell/resource_table.h"

namespace velquin::shell {

struct BuiltinState;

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

// What a host keeps of its own for one node (its widgets or handles); each host derives its own.
struct MenuNodeNative {
    virtual ~MenuNodeNative() = default;
};

struct MenuNode : Resource {
    MenuKind kind = MenuKind::Item;
    std::string id;
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::optional<Accelerator> accelerator;
    std::shared_ptr<const Image> icon;  // as the page gave it; hosts scale it to menu size
    StandardItem standard = StandardItem::Separator;
    std::vector<std::shared_ptr<MenuNode>> children;  // of a menu or submenu
    std::uint64_t rid = 0;                            // the id it was last handed out under
    bool made_inline = false;  // from options inside the call that made or filled its menu
    bool handed = false;       // its id has been given to the page in a reference
    std::weak_ptr<BuiltinState> state;
    std::unique_ptr<MenuNodeNative> native;  // the host's, made by the host on first use

    std::string_view type_name() const override {
        return kind == MenuKind::Menu || kind == MenuKind::Submenu ? "menu" : "menu item";
    }
    bool has_items() const { return kind == MenuKind::Menu || kind == MenuKind::Submenu; }
    bool has_text() const { return kind != MenuKind::Menu && kind != MenuKind::Separator; }
    bool is_separator() const {
        return kind == MenuKind::Separator ||
               (kind == MenuKind::Predefined && standard == StandardItem::Separator);
    }
};

// A standard item with its default text and accelerator.
std::shared_ptr<MenuNode> make_standard_item(StandardItem item, std::string_view product_name);

enum class MenuChange { Text, Enabled, Checked, Icon, Accelerator };

// The host's native menus follow the model; defined by each host.
void show_inserted(const std::shared_ptr<MenuNode>& menu, std::size_t position);
// Before the child at `position` leaves the model.
void show_removed(MenuNode& menu, std::size_t position);
// `previous` is the accelerator before an Accelerator change.
void show_changed(MenuNode& node, MenuChange change, const std::optional<Accelerator>& previous);

// The model changes, and every native menu that shows the node follows.
void insert_child(const std::shared_ptr<MenuNode>& menu, std::size_t position,
                  const std::shared_ptr<MenuNode>& item);
void remove_child(const std::shared_ptr<MenuNode>& menu, std::size_t position);
void update_text(MenuNode& node);
void update_enabled(MenuNode& node);
void update_checked(MenuNode& node);
void set_menu_icon(MenuNode& node, std::shared_ptr<const Image> image);  // null: none
void update_accelerator(MenuNode& node, const std::optional<Accelerator>& previous);

// A click on the item in a native menu: a Check item turns over, a standard item acts in the
// window `window` (none: the window of the page that made it), any other sends
// "menu-item-click" to the page that made it.
void menu_item_clicked(MenuNode& node, const std::optional<std::string>& window);

// The ids of the items below `menu` that were made inline with it and never given to the
// page: the page cannot close them, so they go with the menu's own id.
std::vector<std::uint64_t> inline_item_ids(const MenuNode& menu);

// True when `item` is `menu` or holds it somewhere below.
bool contains(const MenuNode& item, const MenuNode& menu);

// The items one menu may hold, those of its submenus included: a host may build its native
// menu in one go on the main loop.
inline constexpr std::size_t kMaxMenuItems = 1000;
inline constexpr std::string_view kTooManyItems =
    "invalid menu items: a menu holds at most 1000 items, those of its submenus included";

// The items below `menu`, counted until there are more than `limit`.
std::size_t count_items(const MenuNode& menu, std::size_t limit = kMaxMenuItems);

}  // namespace velquin::shell
