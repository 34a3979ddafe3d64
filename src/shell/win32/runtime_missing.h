#pragma once
// When there is no web view to be had (no loader beside the program, no runtime installed):
// the reason goes to the log and the person is told, in a native message box, what to do.
#include <string>

namespace velquin::shell::win32 {

// The loader could not be loaded from `detail` (its path and the system's reason).
void tell_loader_missing(const std::string& detail);
// The runtime refused to start the environment or a web view (`hresult`).
void tell_runtime_missing(long hresult);

}  // namespace velquin::shell::win32
