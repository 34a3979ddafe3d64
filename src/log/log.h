#pragma once
// The shell's one append-only log file, desktop.log, opened on the first line written.
#include <filesystem>
#include <string_view>

#include "common/result.h"
#include "platform/log_file.h"

namespace velquin::log {

// Appends "[<unix seconds>] <message>\n" to the log file. Any thread, any time.
// The first call opens the file; if that fails the process stops ("无法创建日志文件").
void log_line(std::string_view message);

// The folder the log file lives in, by the APPDATA / platform base rule.
std::filesystem::path log_folder();

// desktop.log in log_folder(), absolute: what a person is told to look at.
std::filesystem::path log_file_path();

// Opens desktop.log in log_folder(); run once, by the first log_line of the process.
Result<platform::AppendOnlyFile> open_log_file();

}  // namespace velquin::log
