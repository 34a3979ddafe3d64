#pragma once
// The desktop's monitors and the pointer, in physical pixels (the program is per-monitor DPI
// aware through its manifest). Main thread.
#include <windows.h>

#include <optional>
#include <vector>

#include "shell/screen_geometry.h"

namespace velquin::shell::win32 {

// None when the system no longer knows the monitor.
std::optional<MonitorFacts> monitor_facts(HMONITOR monitor);

std::vector<MonitorFacts> all_monitors();
std::optional<MonitorFacts> primary_monitor();
ScreenPoint cursor_position();

}  // namespace velquin::shell::win32
