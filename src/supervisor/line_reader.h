#pragma once
// Lines of a child's output: bytes up to a line feed (or the last piece at the end), which must
// be valid UTF-8; the line feed and then one carriage return before it are removed.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/process.h"

namespace velquin::supervisor {

inline constexpr std::size_t kReadBufferSize = 8192;

struct Line {
    enum class Kind { Text, End, TimedOut, Failed } kind = Kind::End;
    std::string text;  // Text: the line; Failed: the error's description
};

class LineReader {
  public:
    explicit LineReader(platform::PipeReader pipe);

    // The next line; TimedOut once `deadline` passes while waiting for the rest of one.
    Line next(std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

  private:
    platform::PipeReader pipe_;
    std::unique_ptr<char[]> buffer_;
    std::size_t begin_ = 0, end_ = 0;
    bool ended_ = false;
};

}  // namespace velquin::supervisor
