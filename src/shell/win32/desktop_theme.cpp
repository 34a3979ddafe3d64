#include "shell/win32/desktop_theme.h"

#include <windows.h>

namespace velquin::shell::win32 {
namespace {

constexpr const wchar_t* kPersonalizeKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

std::function<void()>& theme_watch() {
    static std::function<void()> changed;
    return changed;
}

}  // namespace

std::string desktop_theme() {
    DWORD light = 1;
    DWORD size = sizeof light;
    LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme",
                                  RRF_RT_REG_DWORD, nullptr, &light, &size);
    return status == ERROR_SUCCESS && light == 0 ? "dark" : "light";
}

void watch_desktop_theme(std::function<void()> changed) {
    theme_watch() = std::move(changed);
}

void desktop_settings_changed() {
    // Every top-level window hears the same broadcast; the watcher compares with what it last
    // saw.
    if (auto& changed = theme_watch()) changed();
}

}  // namespace velquin::shell::win32
