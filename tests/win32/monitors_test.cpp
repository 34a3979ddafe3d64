// Monitors and the pointer against what EnumDisplayMonitors and the cursor report.
#include <gtest/gtest.h>
#include <windows.h>

#include <shellscalingapi.h>

#include <vector>

#include "shell/win32/monitors.h"

namespace {

// Callback for EnumDisplayMonitors: the LPARAM carries the vector's address, and returning TRUE
// continues the enumeration so every monitor is collected.
BOOL CALLBACK collect(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(monitor);
    return TRUE;
}

}  // namespace

TEST(Win32Monitors, EveryMonitorWithItsDeviceNameAreasAndScale) {
    std::vector<HMONITOR> handles;
    EnumDisplayMonitors(nullptr, nullptr, collect, reinterpret_cast<LPARAM>(&handles));
    const auto all = velquin::shell::win32::all_monitors();
    // The lists are compared index by index, so all_monitors must report monitors in the same
    // order as EnumDisplayMonitors.
    ASSERT_EQ(all.size(), handles.size());
    ASSERT_FALSE(all.empty());
    for (std::size_t i = 0; i < all.size(); ++i) {
        MONITORINFOEXW info{};
        info.cbSize = sizeof info;
        ASSERT_TRUE(GetMonitorInfoW(handles[i], &info));
        const auto& m = all[i];
        ASSERT_TRUE(m.name);
        EXPECT_TRUE(m.name->starts_with("\\\\.\\DISPLAY")) << *m.name;
        EXPECT_EQ(m.area.x, info.rcMonitor.left);
        EXPECT_EQ(m.area.y, info.rcMonitor.top);
        EXPECT_EQ(m.area.width, info.rcMonitor.right - info.rcMonitor.left);
        EXPECT_EQ(m.area.height, info.rcMonitor.bottom - info.rcMonitor.top);
        // Only the work area's size is checked here, not its position.
        EXPECT_EQ(m.work_area.width, info.rcWork.right - info.rcWork.left);
        EXPECT_EQ(m.work_area.height, info.rcWork.bottom - info.rcWork.top);
        UINT dpi = 0, unused = 0;
        ASSERT_HRESULT_SUCCEEDED(GetDpiForMonitor(handles[i], MDT_EFFECTIVE_DPI, &dpi, &unused));
        // Scale is effective DPI over 96; for example, 144 DPI gives 1.5.
        EXPECT_DOUBLE_EQ(m.scale_factor, dpi / 96.0);
    }
}

TEST(Win32Monitors, PrimaryIsTheOneWindowsMarksPrimary) {
    std::vector<HMONITOR> handles;
    EnumDisplayMonitors(nullptr, nullptr, collect, reinterpret_cast<LPARAM>(&handles));
    std::optional<std::string> marked;
    for (HMONITOR h : handles) {
        MONITORINFOEXW info{};
        info.cbSize = sizeof info;
        GetMonitorInfoW(h, &info);
        if (info.dwFlags & MONITORINFOF_PRIMARY) {
            char name[64] = {};
            // Converted to UTF-8 into a fixed 64-byte buffer, the form in which primary_monitor's
            // name is compared.
            WideCharToMultiByte(CP_UTF8, 0, info.szDevice, -1, name, sizeof name, nullptr, nullptr);
            marked = name;
        }
    }
    const auto primary = velquin::shell::win32::primary_monitor();
    ASSERT_TRUE(primary);
    // Both sides are optionals: if no monitor carries the primary flag, marked stays empty and the
    // primary's name must be empty too.
    EXPECT_EQ(primary->name, marked);
}

TEST(Win32Monitors, CursorPositionIsWherePointerWasPut) {
    // Moves the real pointer; the test stops at once if the system refuses.
    ASSERT_TRUE(SetCursorPos(123, 87));
    const auto at = velquin::shell::win32::cursor_position();
    EXPECT_EQ(at.x, 123);
    EXPECT_EQ(at.y, 87);
}
