#pragma once
// The shell's one append-only log file, desktop.log, opened on the first line written.
#include <filesystem>
#include <string_view>

namespace velquin::log {

// Appends "[<unix seconds>] <message>\n" to the log file. Any thread, any time.
// The first call opens the file; if that fails the process stops ("无法创建日志文件").
void log_line(std::string_view message);

// The folder the log file lives in, by the APPDATA / temporary-folder rule.
std::filesystem::path log_folder();

}  // namespace velquin::log
