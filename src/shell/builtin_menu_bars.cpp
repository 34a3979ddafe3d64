// Menu bars in windows: a window's own menu, else the application menu.
#include "shell/builtin_groups.h"

namespace velquin::shell {
namespace {

void refresh(BuiltinState& state, const std::string& label) {
    if (!state.host.window(label)) return;
    auto own = state.window_menus.find(label);
    const auto& held = own != state.window_menus.end() ? own->second : state.app_menu;
    auto& shown = state.shown_bars[label];
    if (shown == held) return;
    shown = held;
    state.host.show_menu_bar(label, held);
}

}  // namespace

void set_window_menu(BuiltinState& state, const std::string& label,
                     std::shared_ptr<MenuNode> menu) {
    state.window_menus[label] = std::move(menu);
    refresh(state, label);
}

void set_app_menu(BuiltinState& state, std::shared_ptr<MenuNode> menu) {
    state.app_menu = std::move(menu);
    for (const auto& label : state.host.window_labels()) refresh(state, label);
}

void show_app_menu_in(BuiltinState& state, const std::string& label) {
    // A window made anew under a label shows nothing yet.
    state.shown_bars.erase(label);
    if (state.app_menu) refresh(state, label);
}

void remove_menu_bars_of(BuiltinState& state, const void* view) {
    if (state.app_menu && state.app_menu->owner.view == view) state.app_menu.reset();
    std::erase_if(state.window_menus,
                  [&](const auto& entry) { return entry.second->owner.view == view; });
    // Bars of windows gone since hold their menus no longer.
    std::erase_if(state.shown_bars,
                  [&](const auto& entry) { return !state.host.window(entry.first); });
    for (const auto& label : state.host.window_labels()) refresh(state, label);
}

}  // namespace velquin::shell
