#pragma once
// The desktop's light or dark preference for applications, from the user's personalisation
// setting, and a watch on it. Main thread.
#include <functional>
#include <string>

namespace velquin::shell::win32 {

// "light" or "dark"; light when the setting is missing.
std::string desktop_theme();

// `changed` runs on every later settings change (replacing an earlier watch).
void watch_desktop_theme(std::function<void()> changed);

// The window procedure's part: a settings change reached a window.
void desktop_settings_changed();

}  // namespace velquin::shell::win32
