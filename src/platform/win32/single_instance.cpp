#include "platform/single_instance.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace velquin::platform {

InstanceRole claim_single_instance(std::string_view name, std::string_view) {
    const std::wstring wide = win32::to_wide(name);
    // Never waited on, released or closed: the open handle is the mark until the process ends.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, wide.c_str());
    if (mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS)
        return InstanceRole::AlreadyRunning;
    return InstanceRole::First;
}

void activate_window_titled(std::string_view title) {
    const std::wstring wide = win32::to_wide(title);
    HWND window = FindWindowW(nullptr, wide.c_str());
    if (window == nullptr) return;
    ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
}

}  // namespace velquin::platform
