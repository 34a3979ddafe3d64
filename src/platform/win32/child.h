#pragma once
// What a started child holds on Windows. Only for files in this folder.
#include <windows.h>

#include "platform/process.h"
#include "platform/win32/handle.h"

namespace velquin::platform {

struct Child::Impl {
    win32::Handle process;
    win32::Handle thread;  // the child's main thread
    DWORD id = 0;
    std::optional<PipeReader> out;
    std::optional<PipeReader> err;
};

}  // namespace velquin::platform
