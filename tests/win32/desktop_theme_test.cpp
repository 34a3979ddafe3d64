// The app-theme setting read from the user's real registry value, restored afterwards.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>

#include "shell/win32/desktop_theme.h"

namespace {

constexpr const wchar_t* kKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t* kValue = L"AppsUseLightTheme";

// Reads the value only as a DWORD; a missing value, a value of another type or any other failure
// gives no value.
std::optional<DWORD> current_value() {
    DWORD value = 0, size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kKey, kValue, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

// No value means the setting is absent, so it is deleted rather than written, which lets a test
// act like a user who never had it.
void put_value(std::optional<DWORD> value) {
    if (!value) {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, kValue);
        return;
    }
    RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_DWORD, &*value, sizeof *value);
}

class Win32DesktopTheme : public ::testing::Test {
  protected:
    void TearDown() override { put_value(saved_); }
    // Captured when the fixture is built, before the test body changes anything, so TearDown puts
    // back the user's setting, deleting it if it was absent.
    std::optional<DWORD> saved_ = current_value();
};

}  // namespace

TEST_F(Win32DesktopTheme, DarkOnlyWhenAppsDoNotUseTheLightTheme) {
    // The last case returns to 0 after the value was deleted, so the theme must follow the value
    // back to dark.
    const struct {
        std::optional<DWORD> value;
        const char* theme;
    } cases[] = {{0, "dark"}, {1, "light"}, {std::nullopt, "light"}, {0, "dark"}};
    for (const auto& c : cases) {
        put_value(c.value);
        EXPECT_EQ(velquin::shell::win32::desktop_theme(), c.theme)
            << (c.value ? std::to_string(*c.value) : "missing");
    }
}

TEST_F(Win32DesktopTheme, SettingsChangesReachTheWatchWhichReadsTheNewValue) {
    std::vector<std::string> seen;
    velquin::shell::win32::watch_desktop_theme(
        [&] { seen.push_back(velquin::shell::win32::desktop_theme()); });
    put_value(0);
    velquin::shell::win32::desktop_settings_changed();
    put_value(1);
    velquin::shell::win32::desktop_settings_changed();
    // Once the callback is cleared, the third notification must add nothing, so exactly two
    // readings are seen.
    velquin::shell::win32::watch_desktop_theme(nullptr);
    velquin::shell::win32::desktop_settings_changed();
    EXPECT_EQ(seen, (std::vector<std::string>{"dark", "light"}));
}
