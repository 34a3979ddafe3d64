#pragma once
// UTF-8 <-> UTF-16 for the host's Windows and WebView2 calls.
#include <windows.h>

#include <string>
#include <string_view>

namespace velquin::shell::win32 {

std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// A string the engine handed over with CoTaskMemAlloc, taken as UTF-8 and freed.
std::string take_co_string(LPWSTR text);

}  // namespace velquin::shell::win32
