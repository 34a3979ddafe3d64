#pragma once
// Lines of a child's output: bytes up to a line feed (or the last piece at the end), which must
// be valid UTF-8; the line feed and then one carriage return before it are removed. A line
// longer than kMaxLineBytes keeps its first part, ends in kLineCutMarker and loses the rest.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process.h"

namespace velquin::supervisor {

inline constexpr std::size_t kReadBufferSize = 8192;
inline constexpr std::size_t kMaxLineBytes = 64 * 1024;
inline constexpr std::string_view kLineCutMarker = " [… rest of the line dropped]";

struct Line {
    // NotUtf8: the line was read whole (its bytes in `text`) but is not valid UTF-8.
    enum class Kind { Text, End, TimedOut, Failed, NotUtf8 } kind = Kind::End;
    std::string text;  // Text: the line; Failed: the error's description
};

inline constexpr std::string_view kNotUtf8Text = "stream did not contain valid UTF-8";

class LineReader {
  public:
    explicit LineReader(platform::PipeReader pipe);

    // The next line; TimedOut once `deadline` passes before a line is complete, also while
    // the output keeps coming.
    Line next(std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

  private:
    platform::PipeReader pipe_;
    std::unique_ptr<char[]> buffer_;
    std::size_t begin_ = 0, end_ = 0;
    bool ended_ = false;
};

}  // namespace velquin::supervisor
