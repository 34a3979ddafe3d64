/*
 * Turns a path into display text without the Windows verbatim prefix, and builds the message for a
 * failed read of the backend's output.
 */
#include "platform/fs.h"
#include "supervisor/backend.h"

namespace velquin::supervisor {

std::string path_to_string(const std::filesystem::path& path) {
    std::string text = platform::path_to_utf8_lossy(path);
    constexpr std::string_view kVerbatim = "\\\\?\\";
    // A path like \\?\C:\x becomes C:\x; other text is kept as it is.
    if (text.starts_with(kVerbatim)) text.erase(0, kVerbatim.size());
    return text;
}

std::string backend_read_error(const std::string& description) {
    return "读取后端输出失败：" + description;
}

}  // namespace velquin::supervisor
