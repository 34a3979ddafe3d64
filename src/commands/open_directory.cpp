/*
 * Opens a folder in the system's file browser from a path sent by the page. A path that is not a
 * directory, such as a file, falls back to its parent folder, and a missing parent is an error. A
 * failure of the open call becomes user-facing text, with the code shown in hex when
 * apartment_failed is set.
 */
#include <cstdint>
#include <cstdio>

#include "commands/link_core.h"
#include "common/text.h"
#include "platform/fs.h"

namespace velquin::commands {
namespace {

namespace fs = std::filesystem;

// The folder that holds the path's last part; a trailing separator is not a part.
std::optional<fs::path> parent_of(fs::path path) {
    while (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
    // Trailing separators are stripped first, so "a/b/" gives "a"; a bare name like "b.txt" has an
    // empty parent, and a root such as "C:/" is its own parent, and both give nothing.
    fs::path parent = path.parent_path();
    if (parent.empty() || parent == path) return std::nullopt;
    return parent;
}

std::string open_failure_text(const platform::OpenFolderError& error) {
    if (error.apartment_failed) {
        char hex[9];
        // The uint32 cast and %08lX print exactly eight upper-case hex digits, so a negative
        // HRESULT shows as its unsigned bit pattern; hex[9] holds those digits plus the
        // terminator.
        std::snprintf(hex, sizeof hex, "%08lX",
                      static_cast<unsigned long>(static_cast<std::uint32_t>(error.code)));
        return std::string("初始化系统对话框组件失败（HRESULT 0x") + hex + "）";
    }
    // The platform's reason text is preferred; only without one is the numeric code shown, in
    // decimal.
    if (!error.reason.empty()) return "系统无法打开该文件夹（" + error.reason + "）";
    return "系统无法打开该文件夹（错误码 " + std::to_string(error.code) + "）";
}

}  // namespace

Result<void> open_directory_with(const std::string& path, const OpenFolder& open,
                                 const LogLine& log) {
    const std::string_view trimmed = text::trim(path);
    if (trimmed.empty()) return make_error("路径为空");
    fs::path target = platform::path_from_utf8(trimmed);
    // A file or a missing entry falls back to the parent folder, so a file path opens the folder
    // that holds it.
    if (!platform::is_directory(target)) {
        const auto parent = parent_of(target);
        if (!parent || !platform::is_directory(*parent)) {
            return make_error("文件夹不存在（可能已被移动或删除）");
        }
        target = *parent;
    }
    // Logged only once the target is settled, so the line names the folder actually opened.
    log("open_directory: " + platform::path_to_utf8_lossy(target));
    if (const auto failure = open(target)) return make_error(open_failure_text(*failure));
    return {};
}

}  // namespace velquin::commands
