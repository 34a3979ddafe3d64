#include "log/log_location.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "../platform/scratch_dir.h"

namespace velquin::log {
namespace {

using platform::BaseFolder;
using platform::EnvState;

TEST(ChooseLogLocation, AppdataWhenSetAndUnicodeElseTheCheckedFallback) {
    struct Case {
        platform::EnvValue appdata;
        std::filesystem::path base;
        BaseFolder kind;
    };
    const Case cases[] = {
        {{EnvState::Unset, ""}, "/tmp/t", BaseFolder::Checked},
        {{EnvState::NotUnicode, ""}, "/tmp/t", BaseFolder::Checked},
        {{EnvState::Set, ""}, "", BaseFolder::AsGiven},
        {{EnvState::Set, "/home/u/AppData/Roaming"},
         "/home/u/AppData/Roaming",
         BaseFolder::AsGiven},
        {{EnvState::Set, " 数据 "}, " 数据 ", BaseFolder::AsGiven},
    };
    for (const Case& c : cases) {
        LogLocation loc = choose_log_location(c.appdata, "/tmp/t");
        EXPECT_EQ(loc.base, c.base) << c.appdata.value;
        EXPECT_EQ(loc.kind, c.kind) << c.appdata.value;
    }
}

TEST(OpenLogFileAt, EmptyAppdataMeansTheCurrentDirectory) {
    testing::ScratchDir dir;
    char before[4096];
    ASSERT_TRUE(::getcwd(before, sizeof before));
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    auto opened = open_log_file_at(choose_log_location({EnvState::Set, ""}, "/nonexistent"));
    ASSERT_EQ(::chdir(before), 0);
    ASSERT_TRUE(opened.ok()) << opened.error();
    ASSERT_TRUE(opened->append("x\n").ok());
    EXPECT_EQ(testing::read_all(dir.path() / "cn.marvo.desktop" / "desktop.log"), "x\n");
}

}  // namespace
}  // namespace velquin::log
