/*
 * Checks the file helpers in platform/fs.h against a scratch folder. It covers whole-file writes
 * that create or truncate, length and existence queries, and the stamp own_file_stamp gives only
 * for a plain file we own with one name. It also covers write_new_private_file putting a fresh
 * private file in place of whatever was planted at its path, and lossy UTF-8 text for paths.
 * Failures are compared with system_error_text, so each error is the system's own description of
 * an errno.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "planted.h"
#include "platform/fs.h"
#include "scratch_dir.h"

namespace velquin::platform {
namespace {

TEST(WriteWholeFile, CreatesThenTruncates) {
    testing::ScratchDir dir;
    const auto file = dir.path() / "out.bin";
    ASSERT_TRUE(write_whole_file(file, "first, longer content").ok());
    // The second write is shorter and holds a NUL, so reading back exactly three bytes shows that
    // the old, longer content was cut off and that the NUL did not end the write.
    ASSERT_TRUE(write_whole_file(file, std::string("a\0b", 3)).ok());
    EXPECT_EQ(testing::read_all(file), std::string("a\0b", 3));
    EXPECT_EQ(file_length(file), 3u);
    EXPECT_TRUE(entry_exists(file));
    EXPECT_FALSE(platform::is_directory(file));
    remove_file(file);
    EXPECT_FALSE(entry_exists(file));
    // For a missing file the length is empty, not zero.
    EXPECT_FALSE(file_length(file));
}

TEST(WriteWholeFile, ReportsTheSystemsDescription) {
    testing::ScratchDir dir;
    // The parent folder "missing" does not exist, so the write fails with ENOENT instead of making
    // folders.
    auto result = write_whole_file(dir.path() / "missing" / "out.bin", "x");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), system_error_text(ENOENT));
    // Pins the ENOENT text itself as well, so a change in how error text is produced shows up
    // here.
    EXPECT_EQ(system_error_text(ENOENT), "No such file or directory");
}

TEST(OwnFileStamp, OnlyARegularFileOfOursWithOneLinkCounts) {
    testing::ScratchDir dir;
    const auto file = dir.path() / "file";
    ASSERT_TRUE(write_whole_file(file, "12345").ok());
    const auto stamp = own_file_stamp(file);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->size, 5u);
    ASSERT_TRUE(write_whole_file(file, "123456").ok());
    // Rewriting with six bytes must give a different stamp, since the size is part of it.
    EXPECT_NE(own_file_stamp(file), stamp);

    std::filesystem::create_symlink(file, dir.path() / "link");
    // The hard link gives "file" a second name, which is why "file" itself is among the names
    // below that get no stamp.
    std::filesystem::create_hard_link(dir.path() / "file", dir.path() / "second-name");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.path() / "folder");
    for (const char* name : {"link", "file", "second-name", "fifo", "folder", "missing"})
        EXPECT_FALSE(own_file_stamp(dir.path() / name)) << name;

    // Only root can hand a file to another uid; 65534 is simply a uid other than root's here.
    if (::geteuid() == 0) {
        const auto theirs = dir.path() / "theirs";
        ASSERT_TRUE(write_whole_file(theirs, "x").ok());
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(own_file_stamp(theirs));
    }
}

TEST(WriteNewPrivateFile, ReplacesWhateverWasThereWithoutTouchingWhatItPointsTo) {
    const testing::Planted cases[] = {
        {"nothing", [](const std::filesystem::path&, const std::filesystem::path&) {}},
        testing::kLinkToOurs,
        testing::kFifo,
        testing::kWorldWritableScript,
        testing::kSecondName,
    };
    for (const testing::Planted& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScratchDir dir;
        const auto at = dir.path() / "runner.sh";
        const auto victim = dir.path() / "profile";
        ASSERT_TRUE(write_whole_file(victim, "victim").ok());
        // Each plant may put something at `at` that refers to the victim; the checks below show it
        // was replaced, not written through.
        c.plant(at, victim);
        ASSERT_TRUE(write_new_private_file(at, "fresh").ok());
        EXPECT_EQ(testing::read_all(at), "fresh");
        EXPECT_EQ(testing::read_all(victim), "victim");
        struct stat st {};
        ASSERT_EQ(::lstat(at.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // Masking with 07777 keeps the set-id and sticky bits too, so exactly owner read, write
        // and execute is required.
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        // A single link shows that a planted second name of the victim was replaced rather than
        // reused.
        EXPECT_EQ(st.st_nlink, 1u);
    }
}

TEST(WriteNewPrivateFile, AFolderInTheWayIsAnError) {
    testing::ScratchDir dir;
    std::filesystem::create_directory(dir.path() / "runner.sh");
    const auto written = write_new_private_file(dir.path() / "runner.sh", "x");
    ASSERT_FALSE(written.ok());
    // A folder at the path is not replaced; the error is the system's EEXIST text.
    EXPECT_EQ(written.error(), system_error_text(EEXIST));
}

TEST(PathText, InvalidBytesBecomeReplacementCharacters) {
    // The lone 0xff byte is not valid UTF-8 and becomes the three-byte encoding of the replacement
    // character, while the bytes around it are kept.
    EXPECT_EQ(path_to_utf8_lossy(std::filesystem::path("/a/\xff.txt")), "/a/\xef\xbf\xbd.txt");
    // Non-ASCII text survives the round trip through path_from_utf8.
    EXPECT_EQ(path_to_utf8_lossy(path_from_utf8("/数据/x")), "/数据/x");
}

}  // namespace
}  // namespace velquin::platform
