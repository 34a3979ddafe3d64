#pragma once
// A child's environment block. Only for files in this folder.
#include <string>
#include <utility>
#include <vector>

namespace velquin::platform::win32 {

// `inherited` ("NAME=value" entries) with every variable of `set` replacing an entry whose
// name is equal in any letter case, sorted by name as Windows expects, each entry
// NUL-terminated and the block ended by one more NUL.
std::wstring environment_block(const std::vector<std::wstring>& inherited,
                               const std::vector<std::pair<std::wstring, std::wstring>>& set);

// This process's environment as "NAME=value" entries.
std::vector<std::wstring> current_environment();

}  // namespace velquin::platform::win32
