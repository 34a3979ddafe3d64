#include "supervisor/line_reader.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support.h"

namespace p = velquin::platform;
using velquin::supervisor::Line;
using velquin::supervisor::LineReader;
using namespace std::chrono_literals;

namespace {

struct Printer {
    p::Child child;
    LineReader lines;
};

// A child that writes `script`'s standard output into the reader.
Printer print(const std::string& script) {
    p::SpawnRequest r;
    r.program = "/bin/sh";
    r.args = {"-c", script};
    r.pipe_stdout = true;
    auto child = p::spawn(r);
    EXPECT_TRUE(child);
    auto out = child->take_stdout();
    return Printer{std::move(child).value(), LineReader(std::move(*out))};
}

std::vector<std::string> all_lines(LineReader& reader) {
    std::vector<std::string> lines;
    for (;;) {
        Line line = reader.next();
        if (line.kind != Line::Kind::Text) {
            EXPECT_EQ(line.kind, Line::Kind::End) << line.text;
            return lines;
        }
        lines.push_back(line.text);
    }
}

}  // namespace

TEST(LineReader, LineEndingsTable) {
    using V = std::vector<std::string>;
    struct Case {
        const char* printf_format;
        V lines;
    } cases[] = {
        {"a\\r\\nb\\n", V{"a", "b"}},
        {"a\\rb\\r", V{"a\rb\r"}},  // a carriage return without a line feed stays
        {"x\\r\\r\\n", V{"x\r"}},   // only one carriage return goes
        {"last", V{"last"}},        // the final piece without a line feed
        {"\\n\\n", V{"", ""}},
        {"", V{}},
        {"中文\\n", V{"中文"}},
    };
    for (const auto& c : cases) {
        auto printer = print(std::string("printf '") + c.printf_format + "'");
        EXPECT_EQ(all_lines(printer.lines), c.lines) << c.printf_format;
        printer.child.wait();
    }
}

TEST(LineReader, LinesLongerThanTheBufferAndCharactersAcrossItsEdge) {
    // 8191 bytes, then a three-byte character straddling the first buffer's end; then a line
    // of exactly the longest length kept whole.
    auto printer = print(
        "head -c 8191 /dev/zero | tr '\\0' a; printf '启\\n'; "
        "head -c 65536 /dev/zero | tr '\\0' b; printf '\\nend'");
    const auto lines = all_lines(printer.lines);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(8191, 'a') + "启");
    EXPECT_EQ(lines[1], std::string(65536, 'b'));
    EXPECT_EQ(lines[2], "end");
    printer.child.wait();
}

TEST(LineReader, LongerLinesKeepTheirFirstPartOnAWholeCharacter) {
    using velquin::supervisor::kLineCutMarker;
    const std::string marker(kLineCutMarker);
    // 65535 bytes and a three-byte character across the limit; then 1 MiB, with an invalid
    // byte in the part that is dropped; then an ordinary line.
    auto printer = print(
        "head -c 65535 /dev/zero | tr '\\0' a; printf '启x\\n'; "
        "head -c 1048576 /dev/zero | tr '\\0' b; printf '\\377\\nend\\n'");
    const auto lines = all_lines(printer.lines);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(65535, 'a') + marker);
    EXPECT_EQ(lines[1], std::string(65536, 'b') + marker);
    EXPECT_EQ(lines[2], "end");
    printer.child.wait();
}

TEST(LineReader, DeadlinePassesWhileAnEndlessLineKeepsComing) {
    auto printer = print("exec tr '\\0' x < /dev/zero");
    const auto started = std::chrono::steady_clock::now();
    const Line line = printer.lines.next(started + 300ms);
    EXPECT_EQ(line.kind, Line::Kind::TimedOut);
    printer.child.terminate();
    printer.child.wait();
}

TEST(LineReader, InvalidUtf8FailsWithItsDescription) {
    auto printer = print("printf 'good\\nbad \\377\\nafter\\n'");
    EXPECT_EQ(printer.lines.next().text, "good");
    const Line bad = printer.lines.next();
    EXPECT_EQ(bad.kind, Line::Kind::NotUtf8);
    EXPECT_EQ(bad.text, "bad \377");
    printer.child.wait();
}

TEST(LineReader, DeadlineEndsTheWaitForAnUnfinishedLine) {
    auto printer = print("printf 'partial'; exec sleep 30");
    const Line line = printer.lines.next(std::chrono::steady_clock::now() + 200ms);
    EXPECT_EQ(line.kind, Line::Kind::TimedOut);
    printer.child.terminate();
    printer.child.wait();
}
