/*
 * Checks the POSIX environment helpers: how a variable reads as unset, not Unicode or set, where
 * temp_dir points, the working directory, and the running executable's path.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/env.h"
#include "platform/fs.h"
#include "scratch_dir.h"

namespace velquin::platform {
namespace {

constexpr const char* kName = "VELQUIN_TEST_VARIABLE";

TEST(ReadEnv, DistinguishesUnsetNotUnicodeAndSet) {
    struct Case {
        const char* raw;  // nullptr: unset
        EnvState state;
        std::string value;
    };
    // Invalid UTF-8 reads as NotUnicode with an empty value, and an empty string reads as Set.
    // env_text has a value only in the Set state.
    const Case cases[] = {
        {nullptr, EnvState::Unset, ""},
        {"\xff\xfe", EnvState::NotUnicode, ""},
        {"", EnvState::Set, ""},
        {"C:\\Users\\\xe5\xbc\xa0", EnvState::Set, "C:\\Users\\\xe5\xbc\xa0"},
    };
    for (const Case& c : cases) {
        if (c.raw) {
            ::setenv(kName, c.raw, 1);
        } else {
            ::unsetenv(kName);
        }
        EnvValue v = read_env(kName);
        EXPECT_EQ(v.state, c.state) << (c.raw ? c.raw : "(unset)");
        EXPECT_EQ(v.value, c.value);
        EXPECT_EQ(env_text(kName).has_value(), c.state == EnvState::Set);
    }
    ::unsetenv(kName);
}

TEST(TempDir, FollowsTmpdirThenSlashTmp) {
    const char* saved = ::getenv("TMPDIR");
    std::string saved_value = saved ? saved : "";
    ::setenv("TMPDIR", "/var/tmp/x", 1);
    EXPECT_EQ(temp_dir(), "/var/tmp/x");
    ::setenv("TMPDIR", "", 1);
    EXPECT_EQ(temp_dir(), "/tmp");
    ::unsetenv("TMPDIR");
    EXPECT_EQ(temp_dir(), "/tmp");
    // The saved value is put back only if one existed; otherwise the variable stays unset from the
    // step before.
    if (saved) ::setenv("TMPDIR", saved_value.c_str(), 1);
}

TEST(CurrentDir, IsTheWorkingDirectory) {
    testing::ScratchDir dir;
    auto before = current_dir();
    ASSERT_TRUE(before);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    // Both sides are canonicalised, so symlinks in the scratch path do not break the comparison.
    EXPECT_EQ(std::filesystem::canonical(*current_dir()), std::filesystem::canonical(dir.path()));
    ASSERT_EQ(::chdir(before->c_str()), 0);
}

TEST(ExecutablePath, NamesThisTestBinary) {
    auto exe = executable_path();
    ASSERT_TRUE(exe) << exe.error();
    // executable_path must name this test binary, and its parent must be an existing directory.
    EXPECT_EQ(exe->filename(), "platform_tests");
    EXPECT_TRUE(platform::is_directory(exe->parent_path()));
}

}  // namespace
}  // namespace velquin::platform
