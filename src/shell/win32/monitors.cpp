/*
 * Reads monitor facts from the system for one monitor or, through EnumDisplayMonitors, for all of
 * them: area, work area, device name and effective DPI scale, plus the pointer's position.
 */
#include "shell/win32/monitors.h"

#include <shellscalingapi.h>

#include "shell/win32/text16.h"

namespace velquin::shell::win32 {
namespace {

ScreenRect rect_of(const RECT& r) {
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

BOOL CALLBACK add_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto* all = reinterpret_cast<std::vector<MonitorFacts>*>(data);
    // Monitors whose info cannot be read are skipped; TRUE keeps the enumeration going.
    if (auto facts = monitor_facts(monitor)) all->push_back(std::move(*facts));
    return TRUE;
}

}  // namespace

std::optional<MonitorFacts> monitor_facts(HMONITOR monitor) {
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    if (!monitor || !GetMonitorInfoW(monitor, &info)) return std::nullopt;
    MonitorFacts facts;
    if (info.szDevice[0]) facts.name = narrow(info.szDevice);
    facts.area = rect_of(info.rcMonitor);
    facts.work_area = rect_of(info.rcWork);
    // Should the DPI query fail, scale_factor keeps its default; at 144 DPI it is 1.5.
    UINT dpi_x = 96, dpi_y = 96;
    if (SUCCEEDED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) && dpi_x > 0) {
        facts.scale_factor = dpi_x / 96.0;
    }
    return facts;
}

std::vector<MonitorFacts> all_monitors() {
    std::vector<MonitorFacts> all;
    EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&all));
    return all;
}

std::optional<MonitorFacts> primary_monitor() {
    // The primary monitor is the one whose top left corner is the screen's origin.
    return monitor_facts(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTONULL));
}

ScreenPoint cursor_position() {
    POINT at{};
    // On failure the point is left at its default.
    if (!GetCursorPos(&at)) return {};
    return {at.x, at.y};
}

}  // namespace velquin::shell::win32
