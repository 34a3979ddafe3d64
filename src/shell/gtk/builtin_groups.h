#pragma once
// The built-in command groups. Each takes a call whose name (after "plugin:<group>|") it was
// given and answers it through the call's responder; main thread.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "common/result.h"
#include "shell/gtk/app_state.h"
#include "shell/gtk/bridge_state.h"

namespace velquin::shell {

void run_window_command(BridgeState& bridge, const Caller& caller, std::string_view name,
                        const PageCall& call);
void run_webview_command(BridgeState& bridge, const Caller& caller, std::string_view name,
                         const PageCall& call);
void run_app_command(BridgeState& bridge, const Caller& caller, std::string_view name,
                     const PageCall& call);

// The window that a call's optional `label` names, else the calling one; its label goes to
// `label_out` when one is given.
Result<WindowRecord> target_window(BridgeState& bridge, const Caller& caller, const PageCall& call,
                                   std::string* label_out = nullptr);

// Logical GTK pixels to the physical pixels pages are given.
Json physical_size(int width, int height, int scale);
Json physical_position(int x, int y, int scale);

// The monitor and pointer queries of the window group; false when `name` is none of them.
// Only current_monitor needs the window.
bool run_monitor_command(const WindowRecord* window, std::string_view name, const PageCall& call);

// "light" or "dark", from the desktop's GTK settings.
std::string desktop_theme();

}  // namespace velquin::shell
