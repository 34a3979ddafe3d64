/*
 * Resolves a bare program name to a file. search_folders splits a PATH-style text into folders and
 * appends the system folder, and find_program probes each folder in that order, returning the
 * first candidate that exists and is not a folder.
 */
#include "platform/win32/program_search.h"

#include <windows.h>

#include <vector>

#include "platform/fs.h"

namespace velquin::platform::win32 {
namespace {

std::vector<std::filesystem::path> search_folders(std::wstring_view path_value) {
    std::vector<std::filesystem::path> folders;
    // Splits on ';' from left to right. For the text a;;"b" the kept folders are a and b: the
    // empty part is dropped and b loses its surrounding quotes.
    while (!path_value.empty()) {
        const std::size_t end = path_value.find(L';');
        std::wstring_view part = path_value.substr(0, end);
        path_value =
            end == std::wstring_view::npos ? std::wstring_view() : path_value.substr(end + 1);
        if (part.size() >= 2 && part.front() == L'"' && part.back() == L'"')
            part = part.substr(1, part.size() - 2);
        if (!part.empty()) folders.emplace_back(part);
    }
    wchar_t system[MAX_PATH + 1];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH + 1);
    // A result above MAX_PATH is the buffer size that would be needed, not a path, so the system
    // folder is then left out.
    if (n > 0 && n <= MAX_PATH) folders.emplace_back(std::wstring(system, n));
    return folders;
}

}  // namespace

std::optional<std::filesystem::path> find_program(const std::filesystem::path& name,
                                                  std::wstring_view path_value) {
    std::filesystem::path file = name;
    // Only a name with no extension gets ".exe": "cmd" is searched as cmd.exe, while "curl.exe"
    // and "tool.cmd" are searched as given.
    if (!file.has_extension()) file += L".exe";
    for (const auto& folder : search_folders(path_value)) {
        const auto candidate = folder / file;
        if (platform::entry_exists(candidate) && !platform::is_directory(candidate))
            return candidate;
    }
    return std::nullopt;
}

}  // namespace velquin::platform::win32
