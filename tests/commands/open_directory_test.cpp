/*
 * Drives open_directory_with through a recorder that stands in for the platform opener and the
 * log. Each test checks which folder would open, what is logged and which error text is returned.
 */
#include <gtest/gtest.h>

#include <vector>

#include "commands/link_core.h"
#include "scratch_dir.h"

using namespace velquin;
namespace fs = std::filesystem;
using velquin::testing::InDirectory;
using velquin::testing::ScratchDir;

namespace {

// Collects every folder the opener is asked for and every logged line. It answers each open with
// `failure`, which is empty for success.
struct Recorder {
    std::vector<std::string> log;
    std::vector<fs::path> opened;
    std::optional<platform::OpenFolderError> failure;

    // The error text of the returned Result comes from the check steps or from the recorded
    // failure.
    Result<void> run(const std::string& path) {
        return commands::open_directory_with(
            path,
            [this](const fs::path& folder) {
                opened.push_back(folder);
                return failure;
            },
            [this](std::string_view line) { log.emplace_back(line); });
    }
};

TEST(OpenDirectory, OpensTheFolderOrItsParent) {
    ScratchDir dir;
    const fs::path folder = dir.folder("a folder");
    dir.file("a folder/file.txt");
    std::error_code no_links;
    // Directory links may be unavailable, so the test skips instead of failing.
    fs::create_directory_symlink(folder, dir / "link", no_links);
    if (no_links) GTEST_SKIP() << "this system cannot make symbolic links: " << no_links.message();
    // A dangling link counts like a missing entry and leads to its parent folder.
    fs::create_symlink(dir / "nowhere", folder / "dangling");
    struct Case {
        std::string path;
        fs::path target;
    } cases[] = {
        {folder.string(), folder},
        {"  " + folder.string() + " \n", folder},
        {(folder / "file.txt").string(), folder},
        {(folder / "missing").string(), folder},
        {(folder / "missing").string() + "/", folder},
        {(folder / "dangling").string(), folder},
        {(dir / "link").string(), dir / "link"},  // links are followed, the text kept
    };
    for (const auto& c : cases) {
        Recorder rec;
        const auto r = rec.run(c.path);
        EXPECT_TRUE(r.ok()) << c.path << ": " << r.error();
        EXPECT_EQ(rec.opened, std::vector<fs::path>{c.target}) << c.path;
        EXPECT_EQ(rec.log, std::vector<std::string>{"open_directory: " + c.target.string()})
            << c.path;
    }
}

TEST(OpenDirectory, RelativePathsStartAtTheCurrentDirectory) {
    ScratchDir dir;
    dir.file("here/file.txt");
    InDirectory in(dir.path());
    Recorder rec;
    ASSERT_TRUE(rec.run("here/file.txt").ok());
    // Relative input stays relative: the parent "here" is passed and logged without being made
    // absolute.
    EXPECT_EQ(rec.opened, std::vector<fs::path>{"here"});
    EXPECT_EQ(rec.log, std::vector<std::string>{"open_directory: here"});
}

// Blank input and names whose parent is missing are refused before anything is logged or opened.
TEST(OpenDirectory, RefusesWithoutLoggingOrOpening) {
    ScratchDir dir;
    struct Case {
        std::string path, error;
    } cases[] = {
        {"", "路径为空"},
        {" \t\xE3\x80\x80 ", "路径为空"},
        {(dir / "missing" / "child").string(), "文件夹不存在（可能已被移动或删除）"},
        {"/velquin-no-such-root/x", "文件夹不存在（可能已被移动或删除）"},
        {"velquin-no-such-relative-name", "文件夹不存在（可能已被移动或删除）"},
    };
    for (const auto& c : cases) {
        Recorder rec;
        const auto r = rec.run(c.path);
        ASSERT_FALSE(r.ok()) << c.path;
        EXPECT_EQ(r.error(), c.error) << c.path;
        EXPECT_TRUE(rec.opened.empty()) << c.path;
        EXPECT_TRUE(rec.log.empty()) << c.path;
    }
}

// When the first field is true, the text shows an HRESULT as eight hex digits, so 0x5 becomes
// 0x00000005. When it is false, the text shows the detail string if there is one, else the number.
TEST(OpenDirectory, PlatformFailuresBecomeTheirTexts) {
    ScratchDir dir;
    struct Case {
        platform::OpenFolderError failure;
        std::string error;
    } cases[] = {
        {{false, 2, {}}, "系统无法打开该文件夹（错误码 2）"},
        {{false, -3, {}}, "系统无法打开该文件夹（错误码 -3）"},
        {{false, 15, "没有可以打开文件夹的应用程序"},
         "系统无法打开该文件夹（没有可以打开文件夹的应用程序）"},
        {{true, static_cast<long>(static_cast<std::int32_t>(0x80010106u)), {}},
         "初始化系统对话框组件失败（HRESULT 0x80010106）"},
        {{true, 0x5, {}}, "初始化系统对话框组件失败（HRESULT 0x00000005）"},
    };
    for (const auto& c : cases) {
        Recorder rec;
        rec.failure = c.failure;
        const auto r = rec.run(dir.path().string());
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), c.error);
        // Exactly one line is logged even when the open fails.
        EXPECT_EQ(rec.log.size(), 1u) << "the target is logged before the attempt";
    }
}

}  // namespace
