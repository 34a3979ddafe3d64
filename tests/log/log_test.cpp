/*
 * Tests log_line, which reads the process environment and clock, together with log_folder and
 * log_file_path, which report where it wrote. Each case runs in a death-test child, so the
 * environment it sets cannot leak into other tests. The empty-output matcher in each EXPECT_EXIT
 * shows that log_line prints nothing to stderr. The folder comes from APPDATA when set, otherwise
 * from XDG_STATE_HOME, HOME or TMPDIR. A folder that other users can write to stops the process.
 */
#include "log/log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "../platform/scratch_dir.h"

namespace velquin::log {
namespace {

// log_line binds the process's environment and clock, so each case runs in a child process.
TEST(LogLineDeathTest, FirstLineCreatesTheFolderAndWritesNothingToTheConsole) {
    testing::ScratchDir dir;
    const auto appdata = dir.path() / "Roaming";
    EXPECT_EXIT(
        {
            ::setenv("APPDATA", appdata.c_str(), 1);
            log_line("resource_dir: /opt/velquin");
            log_line("");
            std::_Exit(log_folder() == appdata / "cn.marvo.desktop" &&
                               log_file_path() == appdata / "cn.marvo.desktop" / "desktop.log"
                           ? 0
                           : 2);
        },
        ::testing::ExitedWithCode(0), ::testing::IsEmpty());
    // Timestamps must be positive whole numbers. Each "." in the pattern stands for the line feed
    // after a line, and the count below pins the file to exactly two lines.
    const std::string content = testing::read_all(appdata / "cn.marvo.desktop" / "desktop.log");
    EXPECT_THAT(content, ::testing::MatchesRegex(
                             R"(\[[1-9][0-9]*\] resource_dir: /opt/velquin.\[[1-9][0-9]*\] .)"));
    EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 2);
}

TEST(LogLineDeathTest, WithoutAppdataTheFolderIsInTheUsersStateFolder) {
    struct Case {
        const char* name;
        const char* state;  // XDG_STATE_HOME, relative to the scratch folder; nullptr: unset
        const char* home;   // HOME, likewise
        std::filesystem::path folder;
    };
    // An absolute XDG_STATE_HOME is used directly. Unset, or relative (the empty entry sets it to
    // "state"), it falls back to HOME/.local/state. Without HOME the folder goes under TMPDIR.
    const Case cases[] = {
        {"XDG_STATE_HOME", "state", "home", "state/cn.marvo.desktop"},
        {"default", nullptr, "home", "home/.local/state/cn.marvo.desktop"},
        {"relative XDG_STATE_HOME", "", "home", "home/.local/state/cn.marvo.desktop"},
        {"no home folder", nullptr, nullptr, "tmp/cn.marvo.desktop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScratchDir dir;
        // TMPDIR points at this folder, so the no-home case writes inside the scratch tree.
        std::filesystem::create_directory(dir.path() / "tmp");
        EXPECT_EXIT(
            {
                ::unsetenv("APPDATA");
                ::unsetenv("XDG_STATE_HOME");
                ::unsetenv("HOME");
                if (c.state)
                    ::setenv("XDG_STATE_HOME",
                             c.state[0] ? (dir.path() / c.state).c_str() : "state", 1);
                if (c.home) ::setenv("HOME", (dir.path() / c.home).c_str(), 1);
                ::setenv("TMPDIR", (dir.path() / "tmp").c_str(), 1);
                log_line("x");
                std::_Exit(log_folder() == dir.path() / c.folder &&
                                   log_file_path() == dir.path() / c.folder / "desktop.log"
                               ? 0
                               : 2);
            },
            ::testing::ExitedWithCode(0), ::testing::IsEmpty());
        EXPECT_THAT(testing::read_all(dir.path() / c.folder / "desktop.log"),
                    ::testing::EndsWith("] x\n"));
    }
}

// A relative APPDATA is resolved against the working directory. The reported path must be
// absolute, and std::filesystem::equivalent confirms it names the file actually written.
TEST(LogLineDeathTest, ARelativeAppdataIsToldAsTheAbsolutePathOfTheFileWritten) {
    testing::ScratchDir dir;
    EXPECT_EXIT(
        {
            if (::chdir(dir.path().c_str()) != 0) std::_Exit(3);
            ::setenv("APPDATA", "Roaming", 1);
            log_line("x");
            const auto told = log_file_path();
            std::_Exit(told.is_absolute() && std::filesystem::equivalent(
                                                 told, dir.path() / "Roaming" / "cn.marvo.desktop" /
                                                           "desktop.log")
                           ? 0
                           : 2);
        },
        ::testing::ExitedWithCode(0), ::testing::IsEmpty());
}

TEST(LogLineDeathTest, AnUnusableFolderStopsTheProcessWithTheMessage) {
    testing::ScratchDir dir;
    std::filesystem::create_directory(dir.path() / "cn.marvo.desktop");
    // std::filesystem::perms::all makes the folder writable by everyone. log_line must refuse it,
    // exit with code 1 and print exactly the message with the folder's path.
    std::filesystem::permissions(dir.path() / "cn.marvo.desktop", std::filesystem::perms::all);
    EXPECT_EXIT(
        {
            ::unsetenv("APPDATA");
            ::setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
            log_line("x");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1),
        ::testing::StrEq("无法创建日志文件: " + (dir.path() / "cn.marvo.desktop").string() +
                         ": 可被其他用户写入\n"));
    // The refusal happens before any file is created in the folder.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "cn.marvo.desktop" / "desktop.log"));
}

}  // namespace
}  // namespace velquin::log
