#pragma once
// One log file shared by every thread: opened once on first use, one whole line per write.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/log_file.h"

namespace velquin::log {

// "[<seconds>] <message>\n"; empty brackets when the clock is before 1970.
std::string format_log_line(std::optional<std::uint64_t> unix_seconds, std::string_view message);

// Writes "无法创建日志文件: <description>" to standard error and ends the process (exit code 1).
[[noreturn]] void stop_log_unavailable(const std::string& description);

class LogSink {
  public:
    using Opener = std::function<Result<platform::AppendOnlyFile>()>;
    using Clock = std::function<std::optional<std::uint64_t>()>;

    LogSink(Opener open, Clock clock) : open_(std::move(open)), clock_(std::move(clock)) {}

    // Opens the file on the first call (a failure stops the process), then appends one line.
    // An exception thrown while the lock is held poisons the sink: it is passed on, and every
    // later line is dropped.
    void write_line(std::string_view message);

  private:
    Opener open_;
    Clock clock_;
    std::once_flag opened_;
    std::mutex lock_;
    bool poisoned_ = false;  // guarded by lock_
    // A write stopped inside a line (a full disk): the next line starts on a line of its own.
    bool line_open_ = false;  // guarded by lock_
    platform::AppendOnlyFile file_;
};

}  // namespace velquin::log
