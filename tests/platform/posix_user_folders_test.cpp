// The program's per-user folders on Linux, against the real file system and environment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "environment.h"
#include "other_user.h"
#include "platform/posix/private_folder.h"
#include "platform/user_folders.h"
#include "scratch_dir.h"

namespace velquin::platform {
namespace {

namespace fs = std::filesystem;

// These are the variables the per-user folder rules read in these tests; ScopedVariables gives
// each a value or unsets it, so the outer environment cannot leak into a case.
constexpr const char* kVariables[] = {"HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "TMPDIR"};

// Sets the given variables for one case and unsets the rest of kVariables; restores all four
// afterwards.
class ScopedVariables {
  public:
    // A name missing from values is unset, not left as inherited.
    explicit ScopedVariables(const std::map<std::string, std::optional<std::string>>& values) {
        for (const char* name : kVariables) {
            const auto it = values.find(name);
            env_.set(name, it != values.end() ? it->second : std::nullopt);
        }
    }

  private:
    testing::Environment env_;
};

// lstat, so a link shows its own mode rather than its target's.
mode_t mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// program_temp_dir makes and returns a private folder for the program, while log_base_dir only
// names the base, with no program name added.
TEST(UserFolders, TheXdgRulesChooseTheFolders) {
    testing::ScratchDir dir;
    const fs::path home = dir.path() / "home", cache = dir.path() / "cache",
                   state = dir.path() / "state", temp = dir.path() / "tmp";
    fs::create_directory(temp);
    struct Case {
        const char* name;
        std::optional<std::string> home, cache, state;
        fs::path temp_files, log_base;
    };
    // Empty and relative XDG values count as unset; without an absolute HOME, temporary files and
    // the log base both go under TMPDIR, as the last two rows show.
    const Case cases[] = {
        {"XDG set", home, cache, state, cache / "app", state},
        {"XDG unset", home, std::nullopt, std::nullopt, home / ".cache" / "app",
         home / ".local" / "state"},
        {"XDG empty", home, "", "", home / ".cache" / "app", home / ".local" / "state"},
        {"XDG relative", home, "cache", "state", home / ".cache" / "app",
         home / ".local" / "state"},
        {"no home, XDG set", std::nullopt, cache, state, cache / "app", state},
        {"no home, no XDG", std::nullopt, std::nullopt, std::nullopt, temp / "app", temp},
        {"relative home", "home", std::nullopt, std::nullopt, temp / "app", temp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TMPDIR is the scratch temp folder in every case, so that fallback stays inside the
        // scratch folder.
        ScopedVariables env({{"HOME", c.home},
                             {"XDG_CACHE_HOME", c.cache},
                             {"XDG_STATE_HOME", c.state},
                             {"TMPDIR", temp.string()}});
        const auto folder = program_temp_dir("app");
        ASSERT_TRUE(folder.ok()) << folder.error();
        EXPECT_EQ(*folder, c.temp_files);
        // Whichever rule chose it, the program's folder is made 0700.
        EXPECT_EQ(mode_of(*folder), 0700u);
        EXPECT_EQ(log_base_dir(), c.log_base);
        // The folders a case made are removed so that the next case starts with none of them.
        fs::remove_all(home);
        fs::remove_all(cache);
        fs::remove_all(temp / "app");
    }
}

// Only HOME is set, so the path is ~/.cache/app and both missing folders above it must be made as
// well.
TEST(UserFolders, MissingFoldersAboveAreMadePrivate) {
    testing::ScratchDir dir;
    ScopedVariables env({{"HOME", (dir.path() / "home").string()}});
    ASSERT_TRUE(program_temp_dir("app").ok());
    // Folders made on the way there are private too, not only the last one.
    EXPECT_EQ(mode_of(dir.path() / "home"), 0700u);
    EXPECT_EQ(mode_of(dir.path() / "home" / ".cache"), 0700u);
}

TEST(UserFolders, AFolderThatIsNotPrivatelyOursIsRefusedWithItsReason) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder, const fs::path& elsewhere)> plant;
        std::string reason;
    };
    // Each plant puts something at XDG_CACHE_HOME/app; the error is that path, a colon and the
    // reason.
    const Case cases[] = {
        {"a link to a folder",
         [](const fs::path& folder, const fs::path& elsewhere) {
             fs::create_directory(elsewhere);
             fs::create_directory_symlink(elsewhere, folder);
         },
         "是链接，不是文件夹"},
        {"a dangling link",
         [](const fs::path& folder, const fs::path& elsewhere) {
             fs::create_directory_symlink(elsewhere, folder);
         },
         "是链接，不是文件夹"},
        {"mode 0777",
         [](const fs::path& folder, const fs::path&) {
             fs::create_directory(folder);
             fs::permissions(folder, fs::perms::all);
         },
         "可被其他用户写入"},
        {"group-writable",
         [](const fs::path& folder, const fs::path&) {
             fs::create_directory(folder);
             // Group write alone already counts as writable by others.
             fs::permissions(folder, fs::perms::owner_all | fs::perms::group_write);
         },
         "可被其他用户写入"},
        {"a file",
         [](const fs::path& folder, const fs::path&) {
             std::fclose(std::fopen(folder.c_str(), "w"));
         },
         "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScratchDir dir;
        ScopedVariables env({{"XDG_CACHE_HOME", dir.path().string()}});
        const fs::path folder = dir.path() / "app";
        c.plant(folder, dir.path() / "elsewhere");
        const auto refused = program_temp_dir("app");
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error(), folder.string() + ": " + c.reason);
    }
}

// A folder nobody may write into: a read-only file system of its own as root, a folder
// without write permission otherwise.
class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(fs::path at) : path_(std::move(at)) {
        fs::create_directories(path_);
        if (::geteuid() == 0) {
            // Root ignores permission bits, so for root a read-only tmpfs is mounted over the
            // folder; if the mount fails the reason stays empty and the test using it skips.
            mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_RDONLY, "mode=0700") == 0;
            reason_ = mounted_ ? "Read-only file system" : "";
        } else {
            // Read and search only: entries can be looked up but not made.
            fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_exec);
            reason_ = "Permission denied";
        }
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    ~ReadOnlyFolder() {
        // MNT_DETACH unmounts even if something still has the mount open.
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
        std::error_code ignored;
        // Write permission is given back, ignoring any failure, so the scratch folder can be
        // removed.
        fs::permissions(path_, fs::perms::owner_all, ignored);
    }
    const std::string& reason() const { return reason_; }

  private:
    fs::path path_;
    bool mounted_ = false;
    std::string reason_;
};

TEST(UserFolders, AFolderThatCannotBeMadeIsReportedWithTheSystemsReason) {
    testing::ScratchDir dir;
    // The expected reason text depends on how the folder was made read-only.
    const ReadOnlyFolder read_only(dir.path() / "ro");
    if (read_only.reason().empty()) GTEST_SKIP() << "no read-only file system could be mounted";
    // XDG_CACHE_HOME points into the read-only folder, so making the program's folder, or a folder
    // above it, must fail there.
    struct Case {
        const char* name;
        fs::path cache;  // XDG_CACHE_HOME
        fs::path refused;
    } cases[] = {
        {"the folder itself", dir.path() / "ro", dir.path() / "ro" / "app"},
        // The first folder that cannot be made is the one named.
        {"a folder above it", dir.path() / "ro" / "cache" / "deeper", dir.path() / "ro" / "cache"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedVariables env({{"XDG_CACHE_HOME", c.cache.string()}});
        const auto refused = program_temp_dir("app");
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error(), c.refused.string() + ": " + read_only.reason());
    }
}

TEST(UserFolders, AFolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a folder of another user";
    testing::ScratchDir dir;
    ScopedVariables env({{"XDG_CACHE_HOME", dir.path().string()}});
    const fs::path folder = dir.path() / "app";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all);
    // 65534 is only a uid other than root's; mode 0700 leaves ownership as the sole fault.
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    const auto refused = program_temp_dir("app");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), folder.string() + ": 不归当前用户所有");
}

// A home in a shared folder that everyone may write (sticky, no XDG variables): the other user
// makes ~/.cache before us and could later rename our folder away and put theirs in.
TEST(UserFolders, AFolderAboveOursOfAnotherUserIsRefused) {
    const auto other = testing::other_user();
    if (!other) GTEST_SKIP() << "needs root to make and act as a second user";
    testing::ScratchDir dir;
    // Others may pass through the scratch folder, so the second user can reach home.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec);
    const fs::path shared = dir.path() / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const fs::path home = shared / "home";
    fs::create_directory(home);
    ScopedVariables env({{"HOME", home.string()}});
    // While home keeps the mode create_directory gave it, the second user cannot make .cache
    // there; the sticky, world-writable mode set next is what lets them.
    ASSERT_NE(other->run("mkdir -m 755 \"$1\"", (home / ".cache").string()), 0);
    fs::permissions(home, fs::perms::all | fs::perms::sticky_bit);
    ASSERT_EQ(other->run("mkdir -m 755 \"$1\"", (home / ".cache").string()), 0);
    // With no XDG variables the program's folder would be home/.cache/app, and .cache belongs to
    // the second user.
    const auto refused = program_temp_dir("app");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), (home / ".cache").string() + ": 不归当前用户所有");

    // A folder above that others may write, unless it is a sticky one of root's.
    fs::remove_all(home / ".cache");
    // World-writable without the sticky bit is refused, and the error names home itself.
    fs::permissions(home, fs::perms::all);
    const auto writable = program_temp_dir("app");
    ASSERT_FALSE(writable.ok());
    EXPECT_EQ(writable.error(), home.string() + ": 可被其他用户写入");
    // The test runs as root, so home is root's; with the sticky bit back it is accepted, and
    // .cache is made afresh by us.
    fs::permissions(home, fs::perms::all | fs::perms::sticky_bit);
    EXPECT_TRUE(program_temp_dir("app").ok());
}

TEST(CheckedFolder, LinksAboveAreFollowedAndCheckedButOurFolderIsNoLink) {
    testing::ScratchDir dir;
    fs::create_directories(dir.path() / "real" / "app");
    fs::permissions(dir.path() / "real" / "app", fs::perms::owner_all);
    // The link target is relative and resolves against the scratch folder, so via stands for real.
    fs::create_directory_symlink("real", dir.path() / "via");
    EXPECT_TRUE(posix::open_checked_folder(dir.path() / "via" / "app").ok());
    // A .. after the link still reaches real/app.
    EXPECT_TRUE(posix::open_checked_folder(dir.path() / "via" / ".." / "real" / "app").ok());
    fs::create_directory_symlink(dir.path() / "real" / "app", dir.path() / "app-link");
    // Only the last component, the folder itself, may not be a link.
    const auto refused = posix::open_checked_folder(dir.path() / "app-link");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), (dir.path() / "app-link").string() + ": 是链接，不是文件夹");
    // The target's folders are checked as well.
    fs::permissions(dir.path() / "real", fs::perms::all);
    const auto through = posix::open_checked_folder(dir.path() / "via" / "app");
    ASSERT_FALSE(through.ok());
    EXPECT_EQ(through.error(), (dir.path() / "real").string() + ": 可被其他用户写入");
}

TEST(CheckedFolder, WhatWasCheckedStaysHeldAfterARename) {
    testing::ScratchDir dir;
    const fs::path folder = dir.path() / "app";
    // The handle holds the opened folder, not its path.
    auto held = posix::open_checked_folder(folder);
    ASSERT_TRUE(held.ok()) << held.error();
    fs::rename(folder, dir.path() / "moved");
    fs::create_directory(folder);
    // O_EXCL makes this create a new file through the held descriptor; the checks below show it
    // landed in the renamed folder, not in the new one at the old path.
    const int fd = ::openat(held->get(), "file", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_TRUE(fs::exists(dir.path() / "moved" / "file"));
    EXPECT_FALSE(fs::exists(folder / "file"));
}

}  // namespace
}  // namespace velquin::platform
