/*
 * Turns a menu model tree into Win32 menus, depth first, with a popup for each item that has
 * children. Each item other than a separator gets the next command id and is remembered weakly, so
 * node() maps a picked id back to its node. Icon bitmaps are kept until the destructor deletes
 * them.
 */
#include "shell/win32/menu_build.h"

#include <string>

#include "shell/win32/accelerator_keys.h"
#include "shell/win32/icon_pixels.h"
#include "shell/win32/text16.h"

namespace velquin::shell::win32 {
namespace {

// The scaled picture of a node's icon, kept until the icon or the size changes.
struct IconCache : MenuNodeNative {
    std::shared_ptr<const Image> image;
    IconPixels pixels;
};

const IconPixels& menu_icon(MenuNode& node, int size) {
    // A node's native slot may be empty or hold some other type; either way it is replaced by a
    // fresh cache.
    auto* cache = dynamic_cast<IconCache*>(node.native.get());
    if (!cache) {
        node.native = std::make_unique<IconCache>();
        cache = static_cast<IconCache*>(node.native.get());
    }
    // Rescaled only when the node's image pointer or the requested size has changed since the last
    // build.
    if (cache->image != node.icon || cache->pixels.size != size) {
        cache->image = node.icon;
        cache->pixels = scale_icon(*node.icon, size, true);
    }
    return cache->pixels;
}

}  // namespace

std::wstring item_text(const MenuNode& node) {
    std::string text;
    for (char c : node.text) {
        if (c == '&')
            text += "&&";  // shown as written, not as a mnemonic
        else
            text += c == '\t' ? ' ' : c;
    }
    if (node.accelerator) text += "\t" + accelerator_text(*node.accelerator);
    return wide(text);
}

BuiltMenu::BuiltMenu(const MenuNode& root, Kind kind) {
    menu_ = kind == Kind::Bar ? CreateMenu() : CreatePopupMenu();
    if (menu_) fill(menu_, root);
}

BuiltMenu::~BuiltMenu() {
    // Bitmaps given to items are deleted here, after the menu that used them is gone.
    if (menu_) DestroyMenu(menu_);  // submenus with it
    for (HBITMAP bitmap : bitmaps_) DeleteObject(bitmap);
}

std::shared_ptr<MenuNode> BuiltMenu::node(UINT command) const {
    // Zero is what a dismissed popup returns, and ids start at 1, so id 3 is commands_[2]. A node
    // that no longer exists gives null.
    if (command == 0 || command > commands_.size()) return nullptr;
    return commands_[command - 1].lock();
}

void BuiltMenu::fill(HMENU menu, const MenuNode& parent) {
    for (const auto& child : parent.children) append(menu, child);
}

void BuiltMenu::append(HMENU menu, const std::shared_ptr<MenuNode>& node) {
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    if (node->is_separator()) {
        item.fMask = MIIM_FTYPE;
        item.fType = MFT_SEPARATOR;
        InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &item);
        return;
    }
    std::wstring text = item_text(*node);
    item.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_STATE | MIIM_ID;
    item.fType = MFT_STRING;
    item.dwTypeData = text.data();
    item.fState = (node->enabled ? MFS_ENABLED : MFS_DISABLED) |
                  (node->kind == MenuKind::Check && node->checked ? MFS_CHECKED : MFS_UNCHECKED);
    // The id is taken before recursing into the submenu, so a parent numbers before its children:
    // children A (holding B) and C get 1, 2 and 3.
    commands_.push_back(node);
    item.wID = static_cast<UINT>(commands_.size());
    if (node->has_items()) {
        item.fMask |= MIIM_SUBMENU;
        item.hSubMenu = CreatePopupMenu();
        if (item.hSubMenu) fill(item.hSubMenu, *node);
    }
    if (node->icon) {
        // Sized to the system's small icon; if no bitmap can be made, the item shows without one.
        if (HBITMAP bitmap = make_dib(menu_icon(*node, GetSystemMetrics(SM_CXSMICON)))) {
            bitmaps_.push_back(bitmap);
            item.fMask |= MIIM_BITMAP;
            item.hbmpItem = bitmap;
        }
    }
    InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &item);
}

}  // namespace velquin::shell::win32
