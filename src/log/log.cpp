/*
 * Wires the shared LogSink to the production location and clock; the location is worked out again
 * on each call, so log_folder and every open follow the current APPDATA.
 */
#include "log/log.h"

#include "log/log_location.h"
#include "log/log_sink.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/user_folders.h"

namespace velquin::log {
namespace {

LogLocation production_location() {
    return choose_log_location(platform::read_env("APPDATA"), platform::log_base_dir());
}

// Never destroyed: threads may still log while the process exits.
LogSink& LOG_FILE() {
    // The sink opens and reopens the file through open_log_file, so a recreated file follows the
    // same location rule.
    static LogSink* const sink = new LogSink(open_log_file, platform::unix_time_seconds);
    return *sink;
}

}  // namespace

void log_line(std::string_view message) {
    LOG_FILE().write_line(message);
}

std::filesystem::path log_folder() {
    return production_location().base / kLogFolderName;
}

std::filesystem::path log_file_path() {
    const std::filesystem::path file = log_folder() / kLogFileName;
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(file, error);
    // When the absolute form cannot be made, the relative path is returned as it is.
    return error ? file : absolute;
}

Result<platform::AppendOnlyFile> open_log_file() {
    return open_log_file_at(production_location());
}

}  // namespace velquin::log
