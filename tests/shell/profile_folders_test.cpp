// The engine's profile folders hold the session cookie: private folders of ours, checked like
// the program's others.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "environment.h"
#include "other_user.h"
#include "scratch_dir.h"
#include "shell/gtk/web_context.h"

namespace velquin::shell {
namespace {

namespace fs = std::filesystem;

// lstat reports a symlink's own mode rather than its target's. The mask keeps permission bits plus
// setuid, setgid and sticky. A failed call records a test failure and still returns the zeroed
// mode.
mode_t mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

class ProfileFolders : public ::testing::Test {
  protected:
    // The scratch folder is owner-only plus others' execute, so a second user can pass through to
    // the home below it. The XDG variables are unset so the defaults under HOME apply.
    void SetUp() override {
        fs::permissions(scratch_.path(), fs::perms::owner_all | fs::perms::others_exec);
        home_ = scratch_.path() / "home";
        fs::create_directory(home_);
        env_.set("HOME", home_.string());
        env_.set("XDG_DATA_HOME", std::nullopt);
        env_.set("XDG_CACHE_HOME", std::nullopt);
    }
    testing::ScratchDir scratch_;
    testing::Environment env_;
    fs::path home_;
};

TEST_F(ProfileFolders, AreMadePrivateAndRelativeXdgValuesAreIgnored) {
    env_.set("XDG_DATA_HOME", "data");  // would be a folder in the current one
    const auto folders = profile_folders("app");
    ASSERT_TRUE(folders.ok()) << folders.error();
    EXPECT_EQ(folders->data, home_ / ".local" / "share" / "app");
    EXPECT_EQ(folders->cache, home_ / ".cache" / "app");
    for (const fs::path& folder : {folders->data, folders->cache}) {
        EXPECT_EQ(mode_of(folder), 0700u) << folder;
    }
    EXPECT_FALSE(fs::exists("data"));
}

TEST_F(ProfileFolders, AFolderAnotherUserMadeFirstIsRefused) {
    const auto other = testing::other_user();
    if (!other) GTEST_SKIP() << "needs root to make and act as a second user";
    // A world-writable sticky home lets the other user create ".local" in it.
    fs::permissions(home_, fs::perms::all | fs::perms::sticky_bit);  // a shared home
    ASSERT_EQ(other->run("mkdir -p -m 755 \"$1\"", (home_ / ".local" / "share" / "app").string()),
              0);
    const auto refused = profile_folders("app");
    ASSERT_FALSE(refused.ok());
    // The refusal names the highest folder on the path that is not ours (".local"), not the app
    // folder itself.
    EXPECT_EQ(refused.error(), (home_ / ".local").string() + ": 不归当前用户所有");

    // Second case: ".local" and "share" are ours and private, and only the final app folder
    // belongs to the other user. The error must therefore name that folder.
    fs::remove_all(home_ / ".local");
    fs::create_directories(home_ / ".local" / "share");
    ASSERT_EQ(::chmod((home_ / ".local").c_str(), 0700), 0);
    ASSERT_EQ(::chmod((home_ / ".local" / "share").c_str(), 0700), 0);
    fs::create_directory(home_ / ".local" / "share" / "app");
    ASSERT_EQ(::chown((home_ / ".local" / "share" / "app").c_str(), other->uid, other->gid), 0);
    EXPECT_EQ(profile_folders("app").error(),
              (home_ / ".local" / "share" / "app").string() + ": 不归当前用户所有");
}

}  // namespace
}  // namespace velquin::shell
