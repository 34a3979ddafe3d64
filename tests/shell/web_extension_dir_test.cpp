// The folder the web processes load the page bridge from: the engine loads every module in it,
// so it takes only a folder that holds our module alone and that no other user can change.
#include "shell/gtk/web_extension_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "other_user.h"
#include "scratch_dir.h"

namespace velquin::shell {
namespace {

namespace fs = std::filesystem;

fs::path make_extension_dir(const fs::path& dir) {
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    std::ofstream(dir / std::string(kWebExtensionFile)) << "module";
    return dir;
}

std::string refusal(const fs::path& dir, const std::string& why) {
    return "the page bridge extension " + (dir / std::string(kWebExtensionFile)).string() +
           " is not used: " + why;
}

TEST(WebExtensionDir, AFolderOfOursHoldingOnlyTheModuleIsTaken) {
    testing::ScratchDir scratch;
    const fs::path exe_dir = scratch.path() / "bin";
    const fs::path dir = make_extension_dir(exe_dir / "web-extensions");
    auto found = find_web_extension_dir(exe_dir);
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(*found, dir);
}

TEST(WebExtensionDir, AnotherUsersWayInIsRefusedWithTheReason) {
    const auto other = testing::other_user();
    if (!other) GTEST_SKIP() << "needs root to make and act as a second user";
    testing::ScratchDir scratch;
    fs::permissions(scratch.path(), fs::perms::owner_all | fs::perms::others_exec);
    const fs::path dir = make_extension_dir(scratch.path() / "app" / "web-extensions");

    // Writable by our primary group, whose other members could put a module in.
    fs::permissions(dir, fs::perms::group_write, fs::perm_options::add);
    EXPECT_EQ(check_web_extension_dir(dir).error(),
              refusal(dir, "its folder " + dir.string() + ": 可被其他用户写入"));
    fs::permissions(dir, fs::perms::group_write, fs::perm_options::remove);
    ASSERT_TRUE(check_web_extension_dir(dir).ok());

    // A module the other user planted there while they could.
    fs::permissions(dir, fs::perms::others_write, fs::perm_options::add);
    ASSERT_EQ(other->run("echo planted > \"$1\"", (dir / "libplanted.so").string()), 0);
    fs::permissions(dir, fs::perms::others_write, fs::perm_options::remove);
    EXPECT_EQ(check_web_extension_dir(dir).error(),
              refusal(dir,
                      "its folder also holds libplanted.so, which the web processes "
                      "would load"));
    fs::remove(dir / "libplanted.so");

    // A folder above that the other user owns: they could swap the whole folder.
    ASSERT_EQ(::chown((scratch.path() / "app").c_str(), other->uid, other->gid), 0);
    EXPECT_EQ(
        check_web_extension_dir(dir).error(),
        refusal(dir, "its folder " + (scratch.path() / "app").string() + ": 不归当前用户所有"));
    ASSERT_EQ(::chown((scratch.path() / "app").c_str(), 0, 0), 0);

    // The module itself, when another user can write it.
    fs::permissions(dir / std::string(kWebExtensionFile), fs::perms::group_write,
                    fs::perm_options::add);
    EXPECT_EQ(check_web_extension_dir(dir).error(),
              refusal(dir, "it can be changed by another user"));
}

}  // namespace
}  // namespace velquin::shell
