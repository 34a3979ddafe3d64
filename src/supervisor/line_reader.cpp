/*
 * Splits a pipe's bytes into lines, keeping unread bytes in the buffer between calls so that one
 * read can serve several lines. next appends buffered bytes up to a line feed and refills from the
 * pipe when the buffer runs dry. Once a line passes the limit it is cut, and the rest of that line
 * is still consumed but dropped. The end of the stream is remembered in ended_, so later calls
 * return End without reading again.
 */
#include "supervisor/line_reader.h"

#include <cstring>
#include <span>

#include "common/text.h"

namespace velquin::supervisor {
namespace {

// The first kMaxLineBytes of `line` or less, ending on a whole character, and the marker.
void cut_line(std::string& line) {
    std::size_t cut = kMaxLineBytes;
    // Steps back over at most three UTF-8 continuation bytes (10xxxxxx) so that the cut never
    // splits a character; line is longer than kMaxLineBytes here, so line[cut] is in range.
    for (int back = 0; back < 3 && cut > 0 && (line[cut] & 0xC0) == 0x80; ++back) --cut;
    line.resize(cut);
    line += kLineCutMarker;
}

}  // namespace

LineReader::LineReader(platform::PipeReader pipe)
    : pipe_(std::move(pipe)), buffer_(std::make_unique<char[]>(kReadBufferSize)) {}

Line LineReader::next(std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::string line;
    bool complete = false;
    bool cut = false;
    while (!complete) {
        if (begin_ == end_) {
            if (ended_) break;
            // A writer that never pauses would otherwise keep the read from ever timing out.
            if (deadline && std::chrono::steady_clock::now() > *deadline)
                return Line{Line::Kind::TimedOut, {}};
            const auto chunk = pipe_.read(std::span(buffer_.get(), kReadBufferSize), deadline);
            using Kind = platform::PipeReader::Chunk::Kind;
            if (chunk.kind == Kind::TimedOut) return Line{Line::Kind::TimedOut, {}};
            if (chunk.kind == Kind::Failed) return Line{Line::Kind::Failed, chunk.error};
            if (chunk.kind == Kind::End) {
                ended_ = true;
                break;
            }
            begin_ = 0;
            end_ = chunk.size;
        }
        const char* start = buffer_.get() + begin_;
        const auto* feed = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
        const std::size_t take = feed ? static_cast<std::size_t>(feed - start) + 1 : end_ - begin_;
        if (!cut) {
            line.append(start, take);
            // The line feed does not count toward the limit, so a line of exactly kMaxLineBytes
            // plus its feed stays whole.
            if (line.size() - (feed ? 1 : 0) > kMaxLineBytes) {
                cut_line(line);
                cut = true;
            }
        }
        begin_ += take;
        complete = feed != nullptr;
    }
    // An empty last piece at the end means no line is left; a bare line feed gives an empty Text
    // instead.
    if (!complete && line.empty()) return Line{Line::Kind::End, {}};
    // A cut line already lost its line feed and carriage return in cut_line, so only a whole line
    // is trimmed.
    if (complete && !cut) {
        line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    if (!text::is_valid_utf8(line)) return Line{Line::Kind::NotUtf8, std::move(line)};
    return Line{Line::Kind::Text, std::move(line)};
}

}  // namespace velquin::supervisor
