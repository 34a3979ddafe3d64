#include <algorithm>

#include "commands/restore_core.h"
#include "common/text.h"
#include "platform/fs.h"
#include "supervisor/backend.h"

namespace velquin::commands {
namespace {

namespace fs = std::filesystem;

// The backend reads the option with forward slashes; only the platform's own separator is
// turned, so that a backslash inside a POSIX file name stays part of it.
std::string with_forward_slashes(std::string text) {
    if constexpr (fs::path::preferred_separator != '/') {
        std::replace(text.begin(), text.end(), static_cast<char>(fs::path::preferred_separator),
                     '/');
    }
    return text;
}

}  // namespace

Result<void> restart_with_restore_with(const std::string& data_dir, const RestoreDeps& deps) {
    const fs::path staged = platform::path_from_utf8(text::trim(data_dir)) / "restore" / "staged";
    if (!platform::is_directory(staged)) {
        return make_error("未找到待恢复数据（请先在「完整备份」中上传备份文件）");
    }
    const std::string staged_text = supervisor::path_to_string(staged);
    deps.log("restart_with_restore: stage=" + staged_text);
    deps.kill_backend();
    deps.clear_last_backend_error();
    deps.spawn_startup({"--orlap.restore-stage=" + with_forward_slashes(staged_text)},
                       std::string("ORLAP_RESTORE_OK"));
    return {};
}

}  // namespace velquin::commands
