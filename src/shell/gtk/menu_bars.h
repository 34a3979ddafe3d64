#pragma once
// Menu bars in windows: a window's own menu, else the application menu, shown above its web
// view. Main thread only.
#include <map>
#include <memory>
#include <string>

#include "shell/gtk/menu_model.h"

namespace velquin::shell {

struct BridgeState;

struct MenuBars {
    std::shared_ptr<MenuNode> app_menu;
    std::map<std::string, std::shared_ptr<MenuNode>> window_menus;
};

void set_window_menu(BridgeState& bridge, const std::string& label, std::shared_ptr<MenuNode> menu);
void set_app_menu(BridgeState& bridge, std::shared_ptr<MenuNode> menu);

// Every bar whose menu a page of the view made leaves its window.
void remove_menu_bars_of(BridgeState& bridge, const void* view);

}  // namespace velquin::shell
