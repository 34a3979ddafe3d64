#pragma once
// Menu bars above a window's web view, and context menus in it. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "common/result.h"
#include "shell/builtin_host.h"
#include "shell/gtk/app_state.h"

namespace velquin::shell {

// The window shows the menu as its bar (null: none).
void gtk_show_menu_bar(AppState& app, const std::string& label,
                       const std::shared_ptr<MenuNode>& menu);

Result<void> gtk_popup_menu(AppState& app, const std::string& label,
                            const std::shared_ptr<MenuNode>& menu,
                            std::optional<BuiltinHost::PagePoint> at);

}  // namespace velquin::shell
