/*
 * Declares the Win32 functions that the built-in groups call to reach the desktop: wrapping a
 * window record in a native window, reading monitors, the cursor and the desktop theme, reporting
 * how the program was installed, showing menu bars and popup menus, and making a tray icon whose
 * events come back as Json through a callback.
 */
#pragma once
// The Win32 steps behind the built-in groups, one per concern. Main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "shell/builtin_host.h"
#include "shell/win32/app_state.h"

namespace velquin::shell::win32 {

std::unique_ptr<NativeWindow> native_window(AppState& app, const std::string& label,
                                            const WindowRecord& record);
std::vector<MonitorFacts> monitors();
std::optional<MonitorFacts> primary_monitor();
ScreenPoint cursor_position();
std::string desktop_theme();
void watch_desktop_theme(std::function<void()> changed);
// The definition in bundle_type.cpp gives "nsis" when the uninstaller sits beside the program,
// else null.
Json bundle_type();

void show_menu_bar(AppState& app, const std::string& label, const std::shared_ptr<MenuNode>& menu);
Result<void> popup_menu(AppState& app, const std::string& label,
                        const std::shared_ptr<MenuNode>& menu,
                        std::optional<BuiltinHost::PagePoint> at);

Result<std::unique_ptr<NativeTray>> make_tray(AppState& app, std::shared_ptr<const Image> icon,
                                              std::string icon_dir,
                                              std::function<void(Json)> events);

}  // namespace velquin::shell::win32
