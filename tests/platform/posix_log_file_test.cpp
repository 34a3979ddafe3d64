/*
 * Tests open_append_only, which makes any missing folders under a base folder, opens one log file
 * in a named subfolder and returns an object whose append writes at the end of that file. With
 * BaseFolder::Checked the subfolder must be a real folder of ours that others cannot write, and
 * the file must not be a link. With BaseFolder::AsGiven, planted files and a subfolder of another
 * user are still refused, and a subfolder it makes is 0700. mode_of and descriptor_of inspect the
 * results from outside, and tests that need root or a second user skip without them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "other_user.h"
#include "planted.h"
#include "platform/log_file.h"
#include "scratch_dir.h"

namespace velquin::platform {
namespace {

namespace fs = std::filesystem;

// lstat, so a link reports its own mode; 07777 keeps the permission and special bits.
mode_t mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// The descriptor this process holds on `file`, found through /proc.
int descriptor_of(const fs::path& file) {
    // Each entry in /proc/self/fd is a link naming what that descriptor refers to; entries that
    // cannot be read compare unequal, and -1 means no descriptor refers to the file.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(entry.path(), ec) == file) return std::stoi(entry.path().filename());
    }
    return -1;
}

TEST(OpenAppendOnly, MakesMissingFoldersAndAppendsAfterExistingContent) {
    // Both kinds must create the folders and append the same way.
    for (BaseFolder kind : {BaseFolder::AsGiven, BaseFolder::Checked}) {
        testing::ScratchDir dir;
        const fs::path base = dir.path() / "a" / "b";
        const fs::path file = base / "app" / "x.log";
        {
            auto opened = open_append_only(base, "app", "x.log", kind);
            ASSERT_TRUE(opened.ok()) << opened.error();
            ASSERT_TRUE(opened->append("one\n").ok());
        }
        EXPECT_EQ(testing::read_all(file), "one\n");
        auto again = open_append_only(base, "app", "x.log", kind);
        ASSERT_TRUE(again.ok()) << again.error();
        ASSERT_TRUE(again->append("two\n").ok());
        EXPECT_EQ(testing::read_all(file), "one\ntwo\n");

        // /proc shows resolved paths, so the file is canonicalised to match; the handle in `again`
        // is still alive, so its descriptor is found.
        const int fd = descriptor_of(fs::canonical(file));
        ASSERT_GE(fd, 0);
        // Close-on-exec keeps spawned children from inheriting the log; append mode and write-only
        // access are checked on the same descriptor.
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
        EXPECT_TRUE(::fcntl(fd, F_GETFL) & O_APPEND);
        EXPECT_EQ(::fcntl(fd, F_GETFL) & O_ACCMODE, O_WRONLY);
    }
}

// Another writer appends between our two appends; with O_APPEND our second line still lands after
// theirs instead of over it.
TEST(OpenAppendOnly, WritesLandAtTheEndWhoeverElseWrites) {
    testing::ScratchDir dir;
    auto opened = open_append_only(dir.path(), "app", "x.log", BaseFolder::AsGiven);
    ASSERT_TRUE(opened.ok());
    const fs::path file = dir.path() / "app" / "x.log";
    ASSERT_TRUE(opened->append("mine\n").ok());
    {
        FILE* other = std::fopen(file.c_str(), "ab");
        std::fputs("theirs\n", other);
        std::fclose(other);
    }
    ASSERT_TRUE(opened->append("mine again\n").ok());
    EXPECT_EQ(testing::read_all(file), "mine\ntheirs\nmine again\n");
}

TEST(OpenAppendOnly, CheckedFolderIsMadePrivateWithAPrivateFile) {
    testing::ScratchDir dir;
    ASSERT_TRUE(open_append_only(dir.path(), "app", "x.log", BaseFolder::Checked).ok());
    // Only the group and other bits are checked, and they must be clear on both the folder and the
    // file.
    EXPECT_EQ(mode_of(dir.path() / "app") & 077, 0u);
    EXPECT_EQ(mode_of(dir.path() / "app" / "x.log") & 077, 0u);
}

TEST(OpenAppendOnly, CheckedFolderRefusesPlantedFolders) {
    struct Case {
        const char* name;
        void (*plant)(const fs::path& base, const fs::path& elsewhere);
    };
    const Case cases[] = {
        {"link to a folder",
         [](const fs::path& base, const fs::path& elsewhere) {
             fs::create_directory(elsewhere);
             fs::create_directory_symlink(elsewhere, base / "app");
         }},
        {"dangling link",
         [](const fs::path& base, const fs::path& elsewhere) {
             fs::create_directory_symlink(elsewhere, base / "app");
         }},
        {"folder others may write",
         [](const fs::path& base, const fs::path&) {
             fs::create_directory(base / "app");
             // perms::all gives the folder mode 0777.
             fs::permissions(base / "app", fs::perms::all);
         }},
        {"file in place of the folder",
         [](const fs::path& base, const fs::path&) {
             std::fclose(std::fopen((base / "app").c_str(), "w"));
         }},
    };
    for (const Case& c : cases) {
        testing::ScratchDir dir;
        const fs::path elsewhere = dir.path() / "elsewhere";
        c.plant(dir.path(), elsewhere);
        auto opened = open_append_only(dir.path(), "app", "x.log", BaseFolder::Checked);
        EXPECT_FALSE(opened.ok()) << c.name;
        // Whatever the refusal, no log file may appear in the folder a link points to.
        EXPECT_FALSE(fs::exists(elsewhere / "x.log")) << c.name;
    }
}

TEST(OpenAppendOnly, CheckedFolderRefusesAFolderOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant a folder of another user";
    testing::ScratchDir dir;
    fs::create_directory(dir.path() / "app");
    fs::permissions(dir.path() / "app", fs::perms::owner_all);
    // owner_all before the chown leaves ownership as the only thing wrong with the folder.
    ASSERT_EQ(::chown((dir.path() / "app").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(open_append_only(dir.path(), "app", "x.log", BaseFolder::Checked).ok());
    EXPECT_FALSE(fs::exists(dir.path() / "app" / "x.log"));
}

TEST(OpenAppendOnly, CheckedFolderRefusesALinkInPlaceOfTheFile) {
    testing::ScratchDir dir;
    // This overload copies the scratch folder's attributes; the permissions line then makes it
    // 0700, so only the link in place of the file is wrong.
    fs::create_directory(dir.path() / "app", dir.path());
    fs::permissions(dir.path() / "app", fs::perms::owner_all);
    fs::create_symlink(dir.path() / "target", dir.path() / "app" / "x.log");
    EXPECT_FALSE(open_append_only(dir.path(), "app", "x.log", BaseFolder::Checked).ok());
    // The dangling link's target must not be created by the open.
    EXPECT_FALSE(fs::exists(dir.path() / "target"));
}

// APPDATA may name a folder others can write (a shared one): what they plant there before the
// first start never has log lines written into a file of ours, and the folder is ours alone.
TEST(OpenAppendOnly, AFolderNamedByTheUserGetsTheSameChecks) {
    const auto other = testing::other_user();
    if (!other) GTEST_SKIP() << "needs root to make and act as a second user";
    // Each plant goes at the log file's own path, with the victim as what it refers to.
    const testing::Planted plants[] = {testing::kLinkToOurs, testing::kSecondName, testing::kFifo};
    for (const auto& plant : plants) {
        SCOPED_TRACE(plant.name);
        testing::ScratchDir dir;
        const fs::path appdata = dir.path() / "appdata", victim = dir.path() / "private";
        ASSERT_TRUE(write_whole_file(victim, "victim\n").ok());
        fs::create_directories(appdata / "app");
        plant.plant(appdata / "app" / "x.log", victim);
        // Even AsGiven refuses each planted file, and the victim keeps its content.
        EXPECT_FALSE(open_append_only(appdata, "app", "x.log", BaseFolder::AsGiven).ok());
        EXPECT_EQ(testing::read_all(victim), "victim\n");
    }

    testing::ScratchDir dir;
    // Others may pass through the scratch folder, so the second user can reach shared.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec);
    const fs::path shared = dir.path() / "shared";
    fs::create_directory(shared);
    // shared is world-writable with the sticky bit, so anyone may make entries in it.
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    // The second user makes app first, with mode 777, before our first open.
    ASSERT_EQ(other->run("mkdir -m 777 \"$1\"", (shared / "app").string()), 0);
    const auto refused = open_append_only(shared, "app", "x.log", BaseFolder::AsGiven);
    ASSERT_FALSE(refused.ok());
    // The refusal names the folder followed by the not-owned reason, and no file was made in it.
    EXPECT_EQ(refused.error(), (shared / "app").string() + ": 不归当前用户所有");
    EXPECT_FALSE(fs::exists(shared / "app" / "x.log"));

    // Made where missing, it is ours alone.
    ASSERT_TRUE(open_append_only(shared, "mine", "x.log", BaseFolder::AsGiven).ok());
    // Even under AsGiven, a folder it makes is exactly 0700.
    EXPECT_EQ(mode_of(shared / "mine"), 0700u);
    EXPECT_EQ(mode_of(shared / "mine" / "x.log") & 077, 0u);
}

TEST(OpenAppendOnly, AFileOfAnotherUserInOurFolderIsRefused) {
    const auto other = testing::other_user();
    if (!other) GTEST_SKIP() << "needs root to make and act as a second user";
    testing::ScratchDir dir;
    fs::create_directory(dir.path() / "app");
    fs::permissions(dir.path() / "app", fs::perms::owner_all);
    std::fclose(std::fopen((dir.path() / "app" / "x.log").c_str(), "w"));
    // The file in our private folder is handed to the second user, so the error names the file
    // rather than the folder.
    ASSERT_EQ(::chown((dir.path() / "app" / "x.log").c_str(), other->uid, other->gid), 0);
    const auto refused = open_append_only(dir.path(), "app", "x.log", BaseFolder::Checked);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), (dir.path() / "app" / "x.log").string() + ": 不归当前用户所有");
}

}  // namespace
}  // namespace velquin::platform
