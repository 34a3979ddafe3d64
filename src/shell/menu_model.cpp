/*
 * Maintains the menu tree. Name tables map kinds and standard items to the names pages use, and
 * make_standard_item builds a Predefined node from its row. Each model change calls the matching
 * show_* step so that every host's native menus follow. menu_item_clicked turns a click into a
 * standard action in a window or a menu-item-click message. Tree walks collect inline ids, count
 * items and test whether one node lies below another.
 */
#include "shell/menu_model.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "shell/builtin_state.h"

namespace velquin::shell {
namespace {

struct KindName {
    MenuKind kind;
    std::string_view name;
};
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

// Relies on every StandardItem having a row in kStandard.
const StandardInfo& info_of(StandardItem item) {
    return *std::find_if(std::begin(kStandard), std::end(kStandard),
                         [&](const StandardInfo& i) { return i.item == item; });
}

}  // namespace

std::string_view kind_name(MenuKind kind) {
    for (const auto& k : kKinds) {
        if (k.kind == kind) return k.name;
    }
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
    // Only About takes the product name; Separator, whose text is also empty, keeps empty text.
    node->text = info.text.empty() && item == StandardItem::About
                     ? "关于 " + std::string(product_name)
                     : std::string(info.text);
    if (!info.accelerator.empty()) {
        // A table accelerator that fails to parse leaves the node with none.
        if (auto a = parse_accelerator(info.accelerator)) node->accelerator = *a;
    }
    return node;
}

void insert_child(const std::shared_ptr<MenuNode>& menu, std::size_t position,
                  const std::shared_ptr<MenuNode>& item) {
    // The child is in the model before show_inserted runs, and show_removed runs while it is still
    // there, so a host finds the child at position in both cases.
    menu->children.insert(menu->children.begin() + static_cast<std::ptrdiff_t>(position), item);
    show_inserted(menu, position);
}

void remove_child(const std::shared_ptr<MenuNode>& menu, std::size_t position) {
    show_removed(*menu, position);
    menu->children.erase(menu->children.begin() + static_cast<std::ptrdiff_t>(position));
}

void update_text(MenuNode& node) {
    show_changed(node, MenuChange::Text, std::nullopt);
}

void update_enabled(MenuNode& node) {
    show_changed(node, MenuChange::Enabled, std::nullopt);
}

void update_checked(MenuNode& node) {
    show_changed(node, MenuChange::Checked, std::nullopt);
}

void set_menu_icon(MenuNode& node, std::shared_ptr<const Image> image) {
    node.icon = std::move(image);
    show_changed(node, MenuChange::Icon, std::nullopt);
}

void update_accelerator(MenuNode& node, const std::optional<Accelerator>& previous) {
    show_changed(node, MenuChange::Accelerator, previous);
}

void menu_item_clicked(MenuNode& node, const std::optional<std::string>& window) {
    // A submenu's item only opens its menu: that is no click on an item.
    if (node.kind == MenuKind::Submenu || node.is_separator()) return;
    auto state = node.state.lock();
    if (node.kind == MenuKind::Predefined) {
        if (!state) return;
        // An explicit window wins; otherwise the host's window for node.owner.view is used. No
        // label, or no such window, means no action.
        auto label = window ? window : state->host.window_of(node.owner.view);
        auto target = label ? state->host.window(*label) : nullptr;
        if (target) target->run_standard(node.standard);
        return;
    }
    if (node.kind == MenuKind::Check) {
        // The check turns over even when the state is gone, so the model matches what the native
        // menu showed; only the message needs the state.
        node.checked = !node.checked;
        update_checked(node);
    }
    if (!state) return;
    Json payload = {{"id", node.id}};
    // For example, a Check item with id "bold" that is now checked sends
    // {"id":"bold","checked":true}.
    if (node.kind == MenuKind::Check) payload["checked"] = node.checked;
    state->host.deliver(node.owner, "menu-item-click", payload);
}

std::vector<std::uint64_t> inline_item_ids(const MenuNode& menu) {
    std::vector<std::uint64_t> ids;
    for (const auto& child : menu.children) {
        // Items handed to the page, and everything below them, are skipped, since the page closes
        // those by their own ids.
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
        // Stops once more than limit have been counted and passes each child only what remains, so
        // a huge tree is not walked in full. The result need only exceed limit to show there are
        // too many.
        if (count > limit) break;
        count += 1 + count_items(*child, limit - std::min(limit, count));
    }
    return count;
}

bool contains(const MenuNode& item, const MenuNode& menu) {
    if (&item == &menu) return true;
    return std::any_of(item.children.begin(), item.children.end(),
                       [&](const auto& child) { return contains(*child, menu); });
}

}  // namespace velquin::shell
