#include "log/log_sink.h"

#include <cstdio>
#include <cstdlib>

namespace velquin::log {

std::string format_log_line(std::optional<std::uint64_t> unix_seconds, std::string_view message) {
    std::string line;
    line.reserve(message.size() + 24);
    line += '[';
    if (unix_seconds) line += std::to_string(*unix_seconds);
    line += "] ";
    line += message;
    line += '\n';
    return line;
}

void stop_log_unavailable(const std::string& description) {
    const std::string text = "无法创建日志文件: " + description + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

void LogSink::write_line(std::string_view message) {
    std::call_once(opened_, [this] {
        Result<platform::AppendOnlyFile> opened = open_();
        if (!opened) stop_log_unavailable(opened.error());
        file_ = std::move(opened).value();
    });
    std::lock_guard guard(lock_);
    if (poisoned_) return;
    try {
        // Deleted while held (by hand, or with its folder): made again, folder and all, so that
        // later lines are not written into a file nobody can find. If that fails, they go on
        // into the old one.
        if (file_.unlinked()) {
            if (Result<platform::AppendOnlyFile> again = open_(); again) {
                file_ = std::move(again).value();
                line_open_ = false;
            }
        }
        std::string line = format_log_line(clock_(), message);
        if (line_open_) line.insert(line.begin(), '\n');
        std::size_t written = 0;
        (void)file_.append(line, &written);  // a lost line is not reported to anyone
        if (written > 0) line_open_ = line[written - 1] != '\n';
    } catch (...) {
        poisoned_ = true;
        throw;
    }
}

}  // namespace velquin::log
