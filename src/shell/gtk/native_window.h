#pragma once
// A GTK window with its web view, as the built-in groups ask about it; and the monitors and
// pointer of the display.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/builtin_host.h"
#include "shell/gtk/app_state.h"

namespace velquin::shell {

std::unique_ptr<NativeWindow> gtk_native_window(AppState& app, std::string label,
                                                WindowRecord record);

std::vector<MonitorFacts> gtk_monitors();
std::optional<MonitorFacts> gtk_primary_monitor();
ScreenPoint gtk_cursor_position();
// The monitor that holds most of the window; none before it is realised.
std::optional<MonitorFacts> gtk_monitor_of(GtkWidget* window);

// "light" or "dark", from the desktop's GTK settings; `changed` runs on a change of them.
std::string desktop_theme();
void watch_desktop_theme(std::function<void()> changed);

}  // namespace velquin::shell
