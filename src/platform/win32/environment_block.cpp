/*
 * Builds the environment block that a child process is given. The inherited entries whose names an
 * override matches are dropped, the overrides are appended, and everything is sorted by name
 * ignoring case and joined with NULs. current_environment reads this process's entries to serve as
 * the inherited list.
 */
#include "platform/win32/environment_block.h"

#include <windows.h>

#include <algorithm>

namespace velquin::platform::win32 {
namespace {

// Entries such as "=C:=C:\dir" begin with '=': their name runs to the second '='.
std::wstring_view name_of(std::wstring_view entry) {
    // For example, "=C:=C:\dir" gives "=C:" and "PATH=x" gives "PATH"; an entry with no '=' after
    // its first character is all name.
    return entry.substr(0, entry.find(L'=', 1));
}

int compare_names(std::wstring_view a, std::wstring_view b) {
    // TRUE makes the comparison ordinal and case-insensitive rather than locale-based.
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE);
}

}  // namespace

std::wstring environment_block(const std::vector<std::wstring>& inherited,
                               const std::vector<std::pair<std::wstring, std::wstring>>& set) {
    std::vector<std::wstring> entries;
    for (const auto& entry : inherited) {
        const bool replaced = std::any_of(set.begin(), set.end(), [&](const auto& var) {
            return compare_names(name_of(entry), var.first) == CSTR_EQUAL;
        });
        // Every inherited entry matching any override is dropped, including repeats of the same
        // name.
        if (!replaced) entries.push_back(entry);
    }
    for (const auto& [name, value] : set) entries.push_back(name + L"=" + value);
    // stable_sort keeps overrides that share a name in the order `set` gave them.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return compare_names(name_of(a), name_of(b)) == CSTR_LESS_THAN;
    });
    std::wstring block;
    for (const auto& entry : entries) {
        block += entry;
        block.push_back(L'\0');
    }
    // An empty list still needs two NULs, so one is added before the final one.
    if (entries.empty()) block.push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

std::vector<std::wstring> current_environment() {
    std::vector<std::wstring> entries;
    wchar_t* strings = GetEnvironmentStringsW();
    if (!strings) return entries;
    // Each step moves past the entry just stored and its NUL, and the empty string that ends the
    // list stops the loop.
    for (const wchar_t* p = strings; *p; p += entries.back().size() + 1) entries.emplace_back(p);
    FreeEnvironmentStringsW(strings);
    return entries;
}

}  // namespace velquin::platform::win32
