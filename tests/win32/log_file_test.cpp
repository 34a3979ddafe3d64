/*
 * Tests open_append_only and the file object it returns against the real file system. It checks
 * that the call makes nested folders below the base and appends across reopenings without
 * truncating. It checks that the file is shared so other handles can read, write and rename it
 * while it is held. It also checks that a locked file yields the system's own error text and that
 * two processes appending at once lose no line. Each test works inside its own TempDir. The last
 * test spawns log_writer.exe twice with APPDATA pointed at that folder, then parses the merged
 * log.
 */
#include "platform/log_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <regex>
#include <sstream>

#include "platform/fs.h"
#include "platform/process.h"
#include "support.h"

namespace p = velquin::platform;
using velquin::wintest::read_file;
using velquin::wintest::TempDir;

TEST(Win32LogFile, MakesItsFolderAppendsAndNeverTruncates) {
    TempDir dir;
    {
        // The folder argument holds a backslash and a non-ASCII character, so more than one folder
        // level must be made from a wide path; the file ends at
        // base\基\deeper\cn.marvo.desktop\desktop.log.
        auto file = p::open_append_only(dir / L"基\\deeper", "cn.marvo.desktop", "desktop.log",
                                        p::BaseFolder::AsGiven);
        ASSERT_TRUE(file) << file.error();
        ASSERT_TRUE(file->append("one\n"));
    }
    // The first object has already gone out of scope, so "one\n" still being present shows that
    // reopening neither truncates nor replaces the file.
    auto again = p::open_append_only(dir / L"基\\deeper", "cn.marvo.desktop", "desktop.log",
                                     p::BaseFolder::AsGiven);
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->append("two\n"));
    EXPECT_EQ(read_file(dir / L"基\\deeper\\cn.marvo.desktop\\desktop.log"), "one\ntwo\n");
}

TEST(Win32LogFile, OthersMayReadWriteAndMoveTheFileWhileItIsHeld) {
    TempDir dir;
    auto file = p::open_append_only(dir.path(), "logs", "desktop.log", p::BaseFolder::Checked);
    ASSERT_TRUE(file) << file.error();
    ASSERT_TRUE(file->append("a\n"));
    const auto path = dir / L"logs\\desktop.log";
    // This second handle asks for append and read access, so it opens only if the held handle
    // shares reading and writing.
    HANDLE other = CreateFileW(path.c_str(), FILE_APPEND_DATA | GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    WriteFile(other, "b\n", 2, &n, nullptr);
    CloseHandle(other);
    // The expected order a, b, c shows that each append goes to the file's current end, not to an
    // offset the held object tracked itself.
    ASSERT_TRUE(file->append("c\n"));  // lands after the other writer's line
    const auto moved = dir / L"logs\\moved.log";
    // The rename succeeds only if the held handle shares delete access; "d\n" then lands in
    // moved.log because the handle follows the file, not its old name.
    ASSERT_TRUE(MoveFileW(path.c_str(), moved.c_str()));
    ASSERT_TRUE(file->append("d\n"));
    EXPECT_EQ(read_file(moved), "a\nb\nc\nd\n");
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Wine does not report a file deleted while held as such (no pending delete, one link): only
// that a held file, moved or not, is not taken for deleted can be shown here.
TEST(Win32LogFile, AHeldFileMovedOrNotIsNotTakenForDeleted) {
    TempDir dir;
    auto file = p::open_append_only(dir.path(), "logs", "desktop.log", p::BaseFolder::Checked);
    ASSERT_TRUE(file) << file.error();
    EXPECT_FALSE(file->unlinked());
    const auto path = dir / L"logs\\desktop.log";
    ASSERT_TRUE(MoveFileW(path.c_str(), (dir / L"logs\\moved.log").c_str()));
    EXPECT_FALSE(file->unlinked());  // a moved file still has its name
}

TEST(Win32LogFile, ALockedFileGivesTheSystemsText) {
    TempDir dir;
    std::filesystem::create_directories(dir / L"logs");
    const auto path = dir / L"logs\\desktop.log";
    // Share mode 0 makes this handle exclusive, so the open below fails with
    // ERROR_SHARING_VIOLATION; the handle is closed only after that attempt.
    HANDLE exclusive =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
    auto file = p::open_append_only(dir.path(), "logs", "desktop.log", p::BaseFolder::AsGiven);
    CloseHandle(exclusive);
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error(), p::system_error_text(ERROR_SHARING_VIOLATION));
}

TEST(Win32LogFile, TwoProcessesAppendingAtOnceLoseNoLine) {
    TempDir appdata;
    // Each writer appends this many lines, so the merged log must hold 800.
    constexpr int kLines = 400;
    std::vector<p::Child> writers;
    for (const char* tag : {"first", "second"}) {
        p::SpawnRequest r;
        r.program = velquin::wintest::programs_dir() / L"log_writer.exe";
        r.args = {std::to_string(kLines), tag};
        // Both writers get the same APPDATA, and the log is read from
        // APPDATA\cn.marvo.desktop\desktop.log, so they share one file.
        r.set_env = {{"APPDATA", p::path_to_utf8_lossy(appdata.path())}};
        auto child = p::spawn(r);
        ASSERT_TRUE(child) << child.error();
        writers.push_back(std::move(child).value());
    }
    // Both children are waited on before reading, so every line has been written.
    for (auto& w : writers) EXPECT_EQ(w.wait(), 0);

    std::istringstream log(read_file(appdata / L"cn.marvo.desktop\\desktop.log"));
    // Every line must match in full; a line torn or merged with the other writer's fails
    // regex_match.
    const std::regex line_form("\\[[0-9]+\\] (first|second) ([0-9]+)");
    std::map<std::string, std::vector<int>> seen;
    std::string line;
    while (std::getline(log, line)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, line_form)) << line;
        seen[m[1]].push_back(std::stoi(m[2]));
    }
    for (const char* tag : {"first", "second"}) {
        ASSERT_EQ(seen[tag].size(), static_cast<std::size_t>(kLines)) << tag;
        // For each tag the counters must run 0 to 399 in order, so a lost, doubled or reordered
        // line of one writer fails.
        for (int i = 0; i < kLines; ++i) EXPECT_EQ(seen[tag][i], i) << tag;
    }
}
