/*
 * Checks how the log location is chosen from the APPDATA reading, and that an empty APPDATA opens
 * the log relative to the working directory.
 */
#include "log/log_location.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "../platform/scratch_dir.h"

namespace velquin::log {
namespace {

using platform::BaseFolder;
using platform::EnvState;

TEST(ChooseLogLocation, AppdataWhenSetAndUnicodeElseTheCheckedFallback) {
    // Plain texts in the table: GCC 12 at -O3 warns wrongly on an array of strings in braces.
    struct Case {
        EnvState state;
        const char* appdata;
        const char* base;
        BaseFolder kind;
    };
    // An unset or non-Unicode APPDATA falls back to the given folder, marked Checked. A set value,
    // even empty or padded with spaces, is taken verbatim and marked AsGiven.
    const Case cases[] = {
        {EnvState::Unset, "", "/tmp/t", BaseFolder::Checked},
        {EnvState::NotUnicode, "", "/tmp/t", BaseFolder::Checked},
        {EnvState::Set, "", "", BaseFolder::AsGiven},
        {EnvState::Set, "/home/u/AppData/Roaming", "/home/u/AppData/Roaming", BaseFolder::AsGiven},
        {EnvState::Set, " 数据 ", " 数据 ", BaseFolder::AsGiven},
    };
    for (const Case& c : cases) {
        LogLocation loc = choose_log_location({c.state, c.appdata}, "/tmp/t");
        EXPECT_EQ(loc.base, std::filesystem::path(c.base)) << c.appdata;
        EXPECT_EQ(loc.kind, c.kind) << c.appdata;
    }
}

// The fallback is "/nonexistent", so a successful open proves the empty APPDATA path was used and
// not the fallback.
TEST(OpenLogFileAt, EmptyAppdataMeansTheCurrentDirectory) {
    testing::ScratchDir dir;
    char before[4096];
    ASSERT_TRUE(::getcwd(before, sizeof before));
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    auto opened = open_log_file_at(choose_log_location({EnvState::Set, ""}, "/nonexistent"));
    // The working directory is restored before any assertion can end the test early, so later
    // tests keep the original directory.
    ASSERT_EQ(::chdir(before), 0);
    ASSERT_TRUE(opened.ok()) << opened.error();
    ASSERT_TRUE(opened->append("x\n").ok());
    EXPECT_EQ(testing::read_all(dir.path() / "cn.marvo.desktop" / "desktop.log"), "x\n");
}

}  // namespace
}  // namespace velquin::log
