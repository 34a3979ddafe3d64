/*
 * Exercises pick_directory_with against a scripted desktop that queues folder-dialog answers and
 * records each request. The tests show the starting folder, the prompt, and how an answer is
 * logged, remembered in last_dir and returned.
 */
#include <gtest/gtest.h>

#include "scratch_dir.h"
#include "scripted_dialogs.h"

using namespace velquin;
namespace fs = std::filesystem;
using velquin::testing::InDirectory;
using velquin::testing::ScratchDir;
using velquin::testing::ScriptedDesktop;

namespace {

using OptText = std::optional<std::string>;

// The starting folder is chosen in this order: the trimmed defaultDir if it is an existing
// directory, then LAST_DIR whether or not it still exists, then Downloads under USERPROFILE if
// that is a directory, else none.
TEST(PickDirectory, InitialFolderIsTheFirstThatApplies) {
    ScratchDir dir;
    const fs::path given = dir.folder("given");
    const fs::path a_file = dir.file("a file");
    const fs::path profile_with = dir.folder("with");
    dir.folder("with/Downloads");
    const fs::path profile_file = dir.folder("file-downloads");
    dir.file("file-downloads/Downloads");
    // This folder is never created, yet it is still chosen over the profile's Downloads.
    const fs::path last = dir / "gone";  // remembered, no longer there: still used
    struct Case {
        const char* what;
        OptText default_dir;
        std::optional<fs::path> last_dir;
        OptText profile;
        std::optional<fs::path> initial;
    } cases[] = {
        {"defaultDir, trimmed", std::string(" ") + given.string() + "\n", last,
         profile_with.string(), given},
        {"a file as defaultDir", a_file.string(), last, profile_with.string(), last},
        {"a blank defaultDir", "  ", last, profile_with.string(), last},
        {"a missing defaultDir", (dir / "nope").string(), std::nullopt, profile_with.string(),
         profile_with / "Downloads"},
        {"no defaultDir, no LAST_DIR", std::nullopt, std::nullopt, profile_with.string(),
         profile_with / "Downloads"},
        {"Downloads is a file", std::nullopt, std::nullopt, profile_file.string(), std::nullopt},
        {"no USERPROFILE", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        ScriptedDesktop desk;
        if (c.last_dir) desk.last_dir.set(*c.last_dir);
        if (c.profile) desk.env["USERPROFILE"] = *c.profile;
        // Each call consumes one queued answer. A cancel is queued because only the request
        // matters here.
        desk.folder_answers.emplace_back(std::optional<fs::path>());
        ASSERT_TRUE(commands::pick_directory_with(std::nullopt, c.default_dir, desk.pick_deps()));
        ASSERT_EQ(desk.folder_requests.size(), 1u);
        EXPECT_EQ(desk.folder_requests[0].initial_dir, c.initial) << c.what;
    }
}

TEST(PickDirectory, RelativeDefaultDirStartsAtTheCurrentDirectory) {
    ScratchDir dir;
    dir.folder("sub");
    InDirectory in(dir.path());
    ScriptedDesktop desk;
    desk.folder_answers.emplace_back(std::optional<fs::path>());
    // "sub" is checked against the current directory and passed on still relative.
    ASSERT_TRUE(commands::pick_directory_with(std::nullopt, "sub", desk.pick_deps()));
    EXPECT_EQ(desk.folder_requests.at(0).initial_dir, fs::path("sub"));
}

// The first argument is the title. It is trimmed, and if nothing remains, the fixed default prompt
// is used.
TEST(PickDirectory, PromptIsTheTrimmedTitleOrTheDefault) {
    const std::pair<OptText, std::string> cases[] = {
        {std::nullopt, "请选择文件夹"},
        {"", "请选择文件夹"},
        {" \t\xE3\x80\x80", "请选择文件夹"},
        {"  选择备份目录 ", "选择备份目录"},
    };
    for (const auto& [title, prompt] : cases) {
        ScriptedDesktop desk;
        desk.folder_answers.emplace_back(std::optional<fs::path>());
        ASSERT_TRUE(commands::pick_directory_with(title, std::nullopt, desk.pick_deps()));
        EXPECT_EQ(desk.folder_requests.at(0).prompt, prompt);
    }
}

TEST(PickDirectory, ChosenFolderIsLoggedRememberedAndAnswered) {
    ScriptedDesktop desk;
    // A non-ASCII path checks that the same text reaches the answer, the log line and last_dir.
    desk.folder_answers.emplace_back(std::optional<fs::path>(u8"/data/备份"));
    const auto r = commands::pick_directory_with(std::nullopt, std::nullopt, desk.pick_deps());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, OptText("/data/备份"));
    EXPECT_EQ(desk.log, std::vector<std::string>{"pick_directory: /data/备份"});
    EXPECT_EQ(desk.last_dir.get(), fs::path(u8"/data/备份"));
}

// A cancel gives ok with no folder, and a dialog error is passed through unchanged. In both cases
// nothing is logged and last_dir keeps its old value.
TEST(PickDirectory, CancelOrFailureLeavesEverythingAsItWas) {
    const Result<std::optional<fs::path>> answers[] = {
        std::optional<fs::path>(),
        make_error("无法读取所选文件夹的路径"),
    };
    for (const auto& answer : answers) {
        ScriptedDesktop desk;
        desk.last_dir.set("/before");
        desk.folder_answers.push_back(answer);
        const auto r = commands::pick_directory_with(std::nullopt, std::nullopt, desk.pick_deps());
        if (answer.ok()) {
            ASSERT_TRUE(r.ok());
            EXPECT_EQ(*r, std::nullopt);
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error(), "无法读取所选文件夹的路径");
        }
        EXPECT_TRUE(desk.log.empty());
        EXPECT_EQ(desk.last_dir.get(), fs::path("/before"));
    }
}

}  // namespace
