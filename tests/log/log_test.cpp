#include "log/log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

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
            std::_Exit(log_folder() == appdata / "cn.marvo.desktop" ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), ::testing::IsEmpty());
    const std::string content = testing::read_all(appdata / "cn.marvo.desktop" / "desktop.log");
    EXPECT_THAT(content, ::testing::MatchesRegex(
                             R"(\[[1-9][0-9]*\] resource_dir: /opt/velquin.\[[1-9][0-9]*\] .)"));
    EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 2);
}

TEST(LogLineDeathTest, WithoutAppdataTheFolderIsInTheTemporaryFolder) {
    testing::ScratchDir dir;
    EXPECT_EXIT(
        {
            ::unsetenv("APPDATA");
            ::setenv("TMPDIR", dir.path().c_str(), 1);
            log_line("x");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::IsEmpty());
    EXPECT_THAT(testing::read_all(dir.path() / "cn.marvo.desktop" / "desktop.log"),
                ::testing::EndsWith("] x\n"));
}

TEST(LogLineDeathTest, AnUnusableFolderStopsTheProcessWithTheMessage) {
    testing::ScratchDir dir;
    std::filesystem::create_directory(dir.path() / "cn.marvo.desktop");
    std::filesystem::permissions(dir.path() / "cn.marvo.desktop", std::filesystem::perms::all);
    EXPECT_EXIT(
        {
            ::unsetenv("APPDATA");
            ::setenv("TMPDIR", dir.path().c_str(), 1);
            log_line("x");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), ::testing::StartsWith("无法创建日志文件: "));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "cn.marvo.desktop" / "desktop.log"));
}

}  // namespace
}  // namespace velquin::log
