#pragma once
// Reads what the shell's log file gains during a test. Linking this points APPDATA at a fresh
// folder before the first log line of the process, so tests never touch a real log.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velquin::test {

class LogTail {
  public:
    LogTail();  // marks the log's current end
    // The messages written since the mark, without their time stamps.
    std::vector<std::string> lines() const;

  private:
    std::uintmax_t start_ = 0;
};

std::filesystem::path log_file_path();

}  // namespace velquin::test
