#include "platform/single_instance.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace velquin::platform {

Result<InstanceClaim> claim_single_instance(std::string_view name, std::string_view) {
    const std::wstring wide = win32::to_wide(name);
    // Never waited on, released or closed: the open handle is the mark until the process ends.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, wide.c_str());
    if (mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS)
        return InstanceClaim{InstanceRole::AlreadyRunning};
    return InstanceClaim{InstanceRole::First};
}

void activate_instance_window(std::string_view title, long) {
    const std::wstring wide = win32::to_wide(title);
    HWND window = FindWindowW(nullptr, wide.c_str());
    if (window == nullptr) return;
    ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
}

}  // namespace velquin::platform
