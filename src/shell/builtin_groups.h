#pragma once
// The built-in command groups. Each answers the call and returns true when `name` (after
// "plugin:<group>|") is one of its group's commands. Main thread.
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"
#include "shell/builtin_state.h"
#include "shell/shell.h"

namespace velquin::shell {

bool run_window_group(BuiltinState& state, const BuiltinCaller& caller, std::string_view name,
                      const PageCall& call);
bool run_webview_group(BuiltinState& state, const BuiltinCaller& caller, std::string_view name,
                       const PageCall& call);
bool run_app_group(BuiltinState& state, const BuiltinCaller& caller, std::string_view name,
                   const PageCall& call);
bool run_image_group(BuiltinState& state, const BuiltinCaller& caller, std::string_view name,
                     const PageCall& call);
bool run_resources_group(BuiltinState& state, const BuiltinCaller& caller, std::string_view name,
                         const PageCall& call);
bool run_menu_group(BuiltinState& state, const BuiltinCaller& caller, std::string_view name,
                    const PageCall& call);
bool run_tray_group(BuiltinState& state, const BuiltinCaller& caller, std::string_view name,
                    const PageCall& call);

// The label of the window that a call's optional `label` names, else of the calling one.
Result<std::string> target_window_label(BuiltinState& state, const BuiltinCaller& caller,
                                        const PageCall& call);
// That window itself.
Result<std::unique_ptr<NativeWindow>> target_window(BuiltinState& state,
                                                    const BuiltinCaller& caller,
                                                    const PageCall& call);

Json size_json(const ScreenRect& r);
Json position_json(const ScreenRect& r);

// Which menu a window shows as its bar: its own, else the application's.
void set_window_menu(BuiltinState& state, const std::string& label, std::shared_ptr<MenuNode> menu);
void set_app_menu(BuiltinState& state, std::shared_ptr<MenuNode> menu);
// Every bar whose menu a page of the view made leaves its window.
void remove_menu_bars_of(BuiltinState& state, const void* view);

// The application's built-in icon as an image, made once.
const std::shared_ptr<const Image>& app_icon(BuiltinState& state);

}  // namespace velquin::shell
