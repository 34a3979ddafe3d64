/*
 * Converts text between UTF-8 and UTF-16 for Windows calls, each time in two passes. The first
 * pass asks the system for the output length, and the second fills a buffer of exactly that size.
 * take_co_string also frees a string the engine allocated.
 */
#include "shell/win32/text16.h"

#include <objbase.h>

namespace velquin::shell::win32 {

std::wstring wide(std::string_view utf8) {
    // Empty input returns early, because a zero length makes the conversion call fail.
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    // When the call fails, count is 0, so the result is an empty string and no error is raised.
    int count = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), count);
    return out;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int size = static_cast<int>(utf16.size());
    int count = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), count, nullptr, nullptr);
    return out;
}

std::string take_co_string(LPWSTR text) {
    // A null pointer gives an empty string and frees nothing.
    if (!text) return {};
    std::string out = narrow(text);
    // The pointer is freed only after narrow has copied its text.
    CoTaskMemFree(text);
    return out;
}

}  // namespace velquin::shell::win32
