#pragma once
// UTF-8 <-> UTF-16 for the Windows calls. Only for files in this folder.
#include <string>
#include <string_view>

namespace velquin::platform::win32 {

// UTF-16 form of UTF-8 text; ill-formed bytes become U+FFFD.
std::wstring to_wide(std::string_view utf8);

// UTF-8 form of UTF-16 text; unpaired surrogates become U+FFFD.
std::string from_wide_lossy(std::wstring_view utf16);

// True when the text holds no unpaired surrogate.
bool is_valid_utf16(std::wstring_view utf16);

}  // namespace velquin::platform::win32
