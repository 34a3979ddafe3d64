/*
 * Tests LogSink, which takes an opener that yields the log file and a clock that yields seconds.
 * Each write_line stamps the message with format_log_line and appends it. The tests cover:
 * appending to existing content, calling the opener once even when first writes race, whole lines
 * under concurrent writers, stopping after a failure thrown while writing, exiting when the file
 * cannot be opened, and recreating a deleted file or folder.
 */
#include "log/log_sink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "../platform/scratch_dir.h"
#include "log/log_location.h"

namespace velquin::log {
namespace {

namespace fs = std::filesystem;

// Builds an opener whose base folder is used as given, with no ownership or permission check.
LogSink::Opener opener_in(const fs::path& base) {
    return [base] { return open_log_file_at({base, platform::BaseFolder::AsGiven}); };
}

fs::path log_path(const fs::path& base) {
    return base / kLogFolderName / kLogFileName;
}

// Builds a clock that returns the same value on every call, so expected lines can be written out
// exactly.
LogSink::Clock fixed_clock(std::optional<std::uint64_t> value) {
    return [value] { return value; };
}

TEST(FormatLogLine, BracketsBlankMessageLineFeed) {
    struct Case {
        std::optional<std::uint64_t> seconds;
        std::string message, line;
    };
    // A line is "[" seconds "] " message "\n". No clock value gives "[]", and the message is not
    // escaped, so embedded line feeds and carriage returns pass straight through.
    const Case cases[] = {
        {1700000000, "resource_dir: /opt/v", "[1700000000] resource_dir: /opt/v\n"},
        {0, "", "[0] \n"},
        {std::nullopt, "before 1970", "[] before 1970\n"},
        {42, "two\nlines\r", "[42] two\nlines\r\n"},
        {7, "已有Velquin实例在运行", "[7] 已有Velquin实例在运行\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_log_line(c.seconds, c.message), c.line);
}

TEST(LogSink, AppendsAfterExistingContentAndOpensOnlyOnce) {
    testing::ScratchDir dir;
    fs::create_directories(log_path(dir.path()).parent_path());
    // The 100000 bytes of prior content must survive untouched, which shows the file is appended
    // to rather than truncated.
    const std::string existing(100000, 'x');
    {
        FILE* f = std::fopen(log_path(dir.path()).c_str(), "wb");
        std::fwrite(existing.data(), 1, existing.size(), f);
        std::fclose(f);
    }
    int opens = 0;
    LogSink sink(
        [&] {
            ++opens;
            return opener_in(dir.path())();
        },
        fixed_clock(5));
    sink.write_line("a");
    sink.write_line("");
    // Two writes, including an empty message, cost a single opener call.
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(testing::read_all(log_path(dir.path())), existing + "[5] a\n[5] \n");
}

TEST(LogSink, ManyThreadsGiveWholeLines) {
    testing::ScratchDir dir;
    LogSink sink(opener_in(dir.path()), fixed_clock(1));
    // 8 threads write 400 lines each. Padding lengths reach 96 * 40 = 3840 bytes, long enough that
    // interleaved writes would show up as mixed letters.
    constexpr int kThreads = 8, kLines = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&sink, t] {
            for (int i = 0; i < kLines; ++i)
                sink.write_line(
                    std::to_string(t) + ":" + std::to_string(i) + ":" +
                    std::string(static_cast<std::size_t>(i % 97) * 40, static_cast<char>('a' + t)));
        });
    }
    for (auto& th : threads) th.join();

    std::istringstream in(testing::read_all(log_path(dir.path())));
    std::set<std::string> seen;
    std::string line;
    while (std::getline(in, line)) {
        ASSERT_EQ(line.rfind("[1] ", 0), 0u) << line.substr(0, 40);
        const std::string body = line.substr(4);
        // The body is "t:i:padding". The two colons split it, and the padding must be exactly the
        // thread's letter repeated (i % 97) * 40 times.
        const auto first = body.find(':'), second = body.find(':', first + 1);
        ASSERT_NE(second, std::string::npos);
        // std::stoi stops at the second colon, so "5:xxx" yields 5 for i.
        const int t = std::stoi(body.substr(0, first)), i = std::stoi(body.substr(first + 1));
        EXPECT_EQ(body.substr(second + 1),
                  std::string(static_cast<std::size_t>(i % 97) * 40, static_cast<char>('a' + t)));
        seen.insert(body.substr(0, second));
    }
    // The set holds each "t:i" once, so 3200 distinct entries show no line was lost; any
    // duplicated line would have to be matched by a missing one.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

TEST(LogSink, FirstLinesFromManyThreadsOpenTheFileOnce) {
    testing::ScratchDir dir;
    std::atomic<int> opens = 0;
    LogSink sink(
        [&] {
            ++opens;
            // The sleep holds the first opener call open while the other threads arrive, so a
            // second call would be caught by the count.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return opener_in(dir.path())();
        },
        fixed_clock(2));
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) threads.emplace_back([&] { sink.write_line("first"); });
    for (auto& th : threads) th.join();
    EXPECT_EQ(opens, 1);
    std::string expected;
    for (int i = 0; i < 6; ++i) expected += "[2] first\n";
    EXPECT_EQ(testing::read_all(log_path(dir.path())), expected);
}

// The clock throws on its second call. The exception leaves write_line, and from then on the sink
// writes nothing and never calls the clock again, so calls stays at 2.
TEST(LogSink, AFailureWhileHoldingTheLockDropsLaterLines) {
    testing::ScratchDir dir;
    int calls = 0;
    LogSink sink(opener_in(dir.path()), [&]() -> std::optional<std::uint64_t> {
        if (++calls == 2) throw std::runtime_error("clock failed");
        return 9;
    });
    sink.write_line("kept");
    EXPECT_THROW(sink.write_line("lost"), std::runtime_error);
    sink.write_line("dropped");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(testing::read_all(log_path(dir.path())), "[9] kept\n");
}

TEST(LogSinkDeathTest, AnUnopenableFileStopsTheProcess) {
    testing::ScratchDir dir;
    const fs::path blocker = dir.path() / "blocker";
    // A regular file stands where the base folder should be, so creating the log folder under it
    // fails with "Not a directory".
    std::fclose(std::fopen(blocker.c_str(), "w"));  // a file where the base folder should be
    // The child must exit with code 1 and the message on stderr; reaching std::_Exit(0) would fail
    // the test.
    EXPECT_EXIT(
        {
            LogSink sink(opener_in(blocker), fixed_clock(1));
            sink.write_line("never");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1),
        ::testing::HasSubstr("无法创建日志文件: " + blocker.string() + ": Not a directory"));
}

TEST(LogSink, AFileOrFolderDeletedWhileHeldIsMadeAgain) {
    testing::ScratchDir dir;
    LogSink sink(
        [&] {
            // The Checked base makes the opener verify and, when needed, create the folder, which
            // the final permission check relies on.
            return open_log_file_at({dir.path(), platform::BaseFolder::Checked});
        },
        fixed_clock(5));
    const fs::path folder = dir.path() / kLogFolderName;
    sink.write_line("one");
    fs::remove(folder / kLogFileName);
    sink.write_line("two");
    EXPECT_EQ(testing::read_all(folder / kLogFileName), "[5] two\n");
    fs::remove_all(folder);
    sink.write_line("three");
    sink.write_line("four");
    // Once the folder is gone, the next line creates both folder and file again, and the following
    // line appends to that same new file.
    EXPECT_EQ(testing::read_all(folder / kLogFileName), "[5] three\n[5] four\n");
    // The recreated folder is owner-only (rwx for the owner, nothing for others).
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
}

}  // namespace
}  // namespace velquin::log
