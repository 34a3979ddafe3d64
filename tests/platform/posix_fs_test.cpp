#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/fs.h"
#include "scratch_dir.h"

namespace velquin::platform {
namespace {

TEST(WriteWholeFile, CreatesThenTruncates) {
    testing::ScratchDir dir;
    const auto file = dir.path() / "out.bin";
    ASSERT_TRUE(write_whole_file(file, "first, longer content").ok());
    ASSERT_TRUE(write_whole_file(file, std::string("a\0b", 3)).ok());
    EXPECT_EQ(testing::read_all(file), std::string("a\0b", 3));
    EXPECT_EQ(file_length(file), 3u);
    EXPECT_TRUE(entry_exists(file));
    EXPECT_FALSE(platform::is_directory(file));
    remove_file(file);
    EXPECT_FALSE(entry_exists(file));
    EXPECT_FALSE(file_length(file));
}

TEST(WriteWholeFile, ReportsTheSystemsDescription) {
    testing::ScratchDir dir;
    auto result = write_whole_file(dir.path() / "missing" / "out.bin", "x");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), system_error_text(ENOENT));
    EXPECT_EQ(system_error_text(ENOENT), "No such file or directory");
}

TEST(PathText, InvalidBytesBecomeReplacementCharacters) {
    EXPECT_EQ(path_to_utf8_lossy(std::filesystem::path("/a/\xff.txt")), "/a/\xef\xbf\xbd.txt");
    EXPECT_EQ(path_to_utf8_lossy(path_from_utf8("/数据/x")), "/数据/x");
}

}  // namespace
}  // namespace velquin::platform
