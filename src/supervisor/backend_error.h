#pragma once
// LAST_BACKEND_ERROR: the backend error remembered from its standard error.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/process.h"
#include "supervisor/stream_end.h"

namespace velquin::supervisor {

struct LastBackendError {
    std::mutex mutex;
    std::string text;
};

extern LastBackendError LAST_BACKEND_ERROR;

inline constexpr std::string_view kLockConflictText =
    "数据文件正被另一个Velquin实例占用（浏览器版Velquin或另一个桌面窗口正在运行？请先关闭它再启动）"
    "。";
inline constexpr std::size_t kBackendErrorChars = 160;

// Copies each line of the backend's standard error to the log and remembers its error.
// Owns the pipe end; ends at the end of the stream, a read error or invalid UTF-8, and then
// marks `end` (if given) reached.
void watch_backend_stderr(platform::PipeReader err, std::shared_ptr<StreamEnd> end = nullptr);

// What one standard-error line does to LAST_BACKEND_ERROR (the watcher's per-line rule).
void remember_backend_error(std::string_view line);

// `text`, or `text` + "。" + LAST_BACKEND_ERROR when one is remembered.
std::string with_backend_hint(std::string_view text);

}  // namespace velquin::supervisor
