/*
 * Points APPDATA at a new temporary folder while statics are initialised, before any test logs,
 * and reads the shell's log from inside it. LogTail records the file's size when it is
 * constructed; lines() reads from that offset and strips each line's time-stamp prefix.
 */
#include "log_tail.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

#include "log/log.h"
#include "support.h"

namespace fs = std::filesystem;

namespace velquin::test {
namespace {

const fs::path& log_home() {
    static const fs::path home = [] {
        std::string templ = (fs::temp_directory_path() / "velquin-log-XXXXXX").string();
        if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        ::setenv("APPDATA", templ.c_str(), 1);
        return fs::path(templ);
    }();
    return home;
}

// Runs log_home at load time instead of waiting for the first call to log_file_path.
const bool home_set = !log_home().empty();

}  // namespace

fs::path log_file_path() {
    return log_home() / "cn.marvo.desktop" / "desktop.log";
}

LogTail::LogTail() {
    std::error_code ec;
    const auto size = fs::file_size(log_file_path(), ec);
    // A missing log file counts as empty, so every line written later is read.
    start_ = ec ? 0 : size;
}

std::vector<std::string> LogTail::lines() const {
    std::ifstream in(log_file_path(), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(start_));
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        // "[<seconds>] message"
        const auto close = line.find("] ");
        // A line without "] " is kept whole.
        out.push_back(close == std::string::npos ? line : line.substr(close + 2));
    }
    return out;
}

}  // namespace velquin::test
