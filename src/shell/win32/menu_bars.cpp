/*
 * Keeps one menu bar per window, built from a MenuNode tree, and turns its commands and key
 * accelerators into item clicks. A change to any node a bar contains only marks that bar stale; a
 * zero-delay thread timer rebuilds stale bars once the current burst of messages is handled. A bar
 * whose menus the user has open is left as it is until the menu loop ends. Bars live in a static
 * vector, so a pointer from bar_of holds only until the vector changes.
 */
#include <algorithm>
#include <vector>

#include "shell/win32/menu_build.h"
#include "shell/win32/native_menus.h"

namespace velquin::shell {
namespace win32 {
namespace {

struct Bar {
    HWND window = nullptr;
    std::string label;
    std::shared_ptr<MenuNode> root;
    std::unique_ptr<BuiltMenu> built;
    bool stale = false;
    bool open = false;  // the user is in the bar's menus: it is not replaced under them
};

std::vector<Bar>& bars() {
    static std::vector<Bar> all;
    return all;
}

// Zero means no rebuild is pending, so a burst of changes sets only one timer.
UINT_PTR rebuild_timer = 0;

Bar* bar_of(HWND window) {
    auto& all = bars();
    auto it =
        std::find_if(all.begin(), all.end(), [&](const Bar& b) { return b.window == window; });
    return it == all.end() ? nullptr : &*it;
}

void show(Bar& bar) {
    auto built = std::make_unique<BuiltMenu>(*bar.root, BuiltMenu::Kind::Bar);
    SetMenu(bar.window, built->handle());
    DrawMenuBar(bar.window);
    bar.built = std::move(built);  // the one it replaces only now, no longer attached
    bar.stale = false;
}

void CALLBACK rebuild_stale(HWND, UINT, UINT_PTR, DWORD) {
    // Killed on its first tick, so each timer fires once.
    KillTimer(nullptr, rebuild_timer);
    rebuild_timer = 0;
    for (Bar& bar : bars()) {
        // An open bar stays stale here; leaving its menu loop schedules the rebuild again.
        if (bar.stale && !bar.open) show(bar);
    }
}

void rebuild_soon() {
    if (!rebuild_timer) rebuild_timer = SetTimer(nullptr, 0, 0, rebuild_stale);
}

// Every bar that shows the node is built again once the current burst of changes is over.
void mark_stale(const MenuNode& node) {
    bool any = false;
    for (Bar& bar : bars()) {
        // Sets both flags at once, and marks every bar that holds the node, not just the first.
        if (contains(*bar.root, node)) any = bar.stale = true;
    }
    if (any) rebuild_soon();
}

void forget_bar(HWND window) {
    if (!bar_of(window)) return;
    SetMenu(window, nullptr);  // freed here, not by the window
    // Erased only after the menu is detached, so the window never holds a menu that has been
    // freed.
    std::erase_if(bars(), [&](const Bar& b) { return b.window == window; });
}

// The first enabled item below `menu` whose accelerator the key press is.
std::shared_ptr<MenuNode> accelerated(const MenuNode& menu, UINT key, const HeldModifiers& held) {
    // The search is depth first in item order, and a disabled submenu hides its whole subtree.
    for (const auto& child : menu.children) {
        if (!child->enabled) continue;
        if (child->has_items()) {
            if (auto found = accelerated(*child, key, held)) return found;
        } else if (child->accelerator && !child->is_separator() &&
                   matches(*child->accelerator, key, held)) {
            return child;
        }
    }
    return nullptr;
}

}  // namespace

void set_menu_bar(HWND window, const std::string& label, const std::shared_ptr<MenuNode>& menu) {
    if (!menu) {
        forget_bar(window);
        DrawMenuBar(window);
        return;
    }
    Bar* bar = bar_of(window);
    // The root is left null here and filled in on the next line, before show uses it.
    if (!bar) bar = &bars().emplace_back(Bar{window, label, nullptr, nullptr, false, false});
    bar->label = label;
    bar->root = menu;
    show(*bar);
}

bool handle_menu_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_COMMAND: {
            Bar* bar = bar_of(window);
            // From a menu: no control, and not an accelerator table's.
            if (!bar || lparam != 0 || HIWORD(wparam) != 0 || !bar->built) return false;
            // The command id is mapped back to its node through the menu currently built for the
            // bar.
            auto node = bar->built->node(LOWORD(wparam));
            if (!node) return false;
            // The label is copied before the click, which may change the bars.
            menu_item_clicked(*node, std::string(bar->label));
            return true;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // Returns true only when a bar item's accelerator matched, which takes the key from
            // further handling.
            return press_menu_accelerator(window, static_cast<UINT>(wparam));
        case WM_ENTERMENULOOP:
        case WM_EXITMENULOOP:
            if (Bar* bar = bar_of(window)) {
                // Entering the loop holds off rebuilds; leaving it rebuilds a bar that went stale
                // while open.
                bar->open = message == WM_ENTERMENULOOP;
                if (!bar->open && bar->stale) rebuild_soon();
            }
            return false;
        case WM_DESTROY:
            // Returns false so the window's own handling of WM_DESTROY still runs.
            forget_bar(window);
            return false;
        default:
            return false;
    }
}

bool press_menu_accelerator(HWND window, UINT key, const HeldModifiers& held) {
    Bar* bar = bar_of(window);
    if (!bar) return false;
    auto node = accelerated(*bar->root, key, held);
    if (!node) return false;
    const std::string label = bar->label;  // the click may change the bars
    menu_item_clicked(*node, label);
    return true;
}

bool press_menu_accelerator(HWND window, UINT key) {
    // Matches against the modifiers held at the moment of the key press.
    return press_menu_accelerator(window, key, held_modifiers());
}

}  // namespace win32

// The insert, remove and change hooks all only mark bars stale, ignoring the position and kind of
// change; the rebuild reads the whole tree again.
void show_inserted(const std::shared_ptr<MenuNode>& menu, std::size_t) {
    win32::mark_stale(*menu);
}

void show_removed(MenuNode& menu, std::size_t) {
    win32::mark_stale(menu);
}

void show_changed(MenuNode& node, MenuChange, const std::optional<Accelerator>&) {
    win32::mark_stale(node);
}

}  // namespace velquin::shell
