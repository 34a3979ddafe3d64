/*
 * Tests the save-file command and the remembered folder it shares with the directory picker, using
 * ScriptedDesktop so that dialogs return queued answers and record each request. The tests expect
 * the content to be decoded before any dialog opens, a start folder to be chosen, the bytes to be
 * written to the answered path, and that path's folder to be remembered only after a successful
 * write. The last two tests check, from inside the dialog callback, that another thread can take
 * the folder memory's lock while a dialog is open.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "scratch_dir.h"
#include "scripted_dialogs.h"

using namespace velquin;
namespace fs = std::filesystem;
using velquin::testing::ScratchDir;
using velquin::testing::ScriptedDesktop;

namespace {

std::string read_all(const fs::path& p) {
    // Binary mode returns the bytes exactly, including the NUL and non-UTF-8 bytes the write test
    // expects.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SaveDialogFile, BadContentIsRefusedBeforeAnyDialog) {
    // Each malformed input must fail with the decoder's own message after the decode-failure
    // prefix.
    const std::pair<std::string, std::string> cases[] = {
        {"QUI", "数据解码失败：Invalid padding"},
        {"QUJDR", "数据解码失败：Invalid input length: 5"},
        {"QUJD\nQUJD", "数据解码失败：Invalid symbol 10, offset 4."},
        {"QR==", "数据解码失败：Invalid last symbol 82, offset 1."},
    };
    for (const auto& [text, error] : cases) {
        ScriptedDesktop desk;
        const auto r = commands::save_dialog_file_with("a.txt", text, desk.save_deps());
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), error);
        // No dialog request and no remembered folder may result from content that fails to decode.
        EXPECT_TRUE(desk.save_requests.empty());
        EXPECT_EQ(desk.last_dir.get(), std::nullopt);
    }
}

TEST(SaveDialogFile, StartingFolderIsTheFirstThatApplies) {
    ScratchDir dir;
    const fs::path with_file = dir.folder("file-profile");
    dir.file("file-profile/Downloads");  // any entry counts here
    const fs::path with_dir = dir.folder("dir-profile");
    dir.folder("dir-profile/Downloads");
    const fs::path without = dir.folder("empty-profile");
    // Cases are in priority order: a remembered folder wins even if it no longer exists, then the
    // profile's Downloads entry if it exists, then the temporary folder that ScriptedDesktop
    // reports.
    struct Case {
        std::optional<fs::path> last_dir;
        std::optional<std::string> profile;
        fs::path start;
    } cases[] = {
        {dir / "gone", with_dir.string(), dir / "gone"},  // LAST_DIR is not checked
        {std::nullopt, with_file.string(), with_file / "Downloads"},
        {std::nullopt, with_dir.string(), with_dir / "Downloads"},
        {std::nullopt, without.string(), "/velquin-test-temp"},
        {std::nullopt, std::nullopt, "/velquin-test-temp"},
    };
    for (const auto& c : cases) {
        ScriptedDesktop desk;
        if (c.last_dir) desk.last_dir.set(*c.last_dir);
        if (c.profile) desk.env["USERPROFILE"] = *c.profile;
        // A cancelled answer is enough, since only the request's start folder is examined.
        desk.save_answers.emplace_back(std::nullopt);
        const auto r = commands::save_dialog_file_with("a.txt", "", desk.save_deps());
        ASSERT_TRUE(r.ok());
        ASSERT_EQ(desk.save_requests.size(), 1u);
        EXPECT_EQ(desk.save_requests[0].start_dir, c.start);
    }
}

TEST(SaveDialogFile, StartFolderWhoseTextIsNotUnicodeIsLeftToTheDialog) {
    ScriptedDesktop desk;
    // 0xFF cannot appear in UTF-8, so the remembered folder has no text form and the request is
    // expected to carry no start folder rather than an altered one.
    desk.last_dir.set(fs::path("/tmp/\xFF"));
    desk.save_answers.emplace_back(std::nullopt);
    ASSERT_TRUE(commands::save_dialog_file_with("a.txt", "", desk.save_deps()));
    EXPECT_EQ(desk.save_requests.at(0).start_dir, std::nullopt);
}

TEST(SaveDialogFile, WritesTheBytesRemembersTheFolderAndAnswersThePath) {
    ScratchDir dir;
    const fs::path target = dir.folder("out") / "报告.bin";
    // The older, longer content proves the file is truncated, not partly overwritten.
    std::ofstream(target) << "an older and much longer content";
    ScriptedDesktop desk;
    desk.save_answers.emplace_back(target);
    // Blanks and characters some file systems reject are expected to reach the dialog unchanged.
    const auto r = commands::save_dialog_file_with(" a/b:c*?.txt ", "AP8Q5ZCv", desk.save_deps());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, std::optional<std::string>(target.string()));
    // The length 6 is given so the leading NUL byte does not end the expected string early.
    EXPECT_EQ(read_all(target), std::string("\x00\xFF\x10\xE5\x90\xAF", 6));
    EXPECT_EQ(desk.save_requests.at(0).suggested_name, " a/b:c*?.txt ") << "passed unchanged";
    // The remembered folder is the parent of the chosen file, not the file path.
    EXPECT_EQ(desk.last_dir.get(), dir / "out");
    EXPECT_TRUE(desk.log.empty()) << "nothing is logged";
}

TEST(SaveDialogFile, EmptyContentWritesAnEmptyFile) {
    ScratchDir dir;
    ScriptedDesktop desk;
    desk.save_answers.emplace_back(dir / "empty.txt");
    ASSERT_TRUE(commands::save_dialog_file_with("empty.txt", "", desk.save_deps()));
    ASSERT_TRUE(fs::exists(dir / "empty.txt"));
    // Empty content still creates the file, with size zero.
    EXPECT_EQ(fs::file_size(dir / "empty.txt"), 0u);
}

TEST(SaveDialogFile, CancelWritesNothingAndKeepsLastDir) {
    ScriptedDesktop desk;
    desk.last_dir.set("/before");
    desk.save_answers.emplace_back(std::nullopt);
    const auto r = commands::save_dialog_file_with("a.txt", "QUJD", desk.save_deps());
    ASSERT_TRUE(r.ok());
    // Cancelling is success with no path, which callers can tell apart from a failure.
    EXPECT_EQ(*r, std::nullopt);
    EXPECT_EQ(desk.last_dir.get(), fs::path("/before"));
}

TEST(SaveDialogFile, FailedWriteIsNeverAnsweredAsSuccess) {
    ScratchDir dir;
    const fs::path targets[] = {
        dir / "missing" / "a.txt",  // cannot be created
        dir.folder("a folder"),     // not a file
        "/dev/full",                // opens, but the bytes cannot be written
    };
    for (const auto& target : targets) {
        ScriptedDesktop desk;
        desk.last_dir.set("/before");
        desk.save_answers.emplace_back(target);
        const auto r = commands::save_dialog_file_with("a.txt", "QUJD", desk.save_deps());
        ASSERT_FALSE(r.ok()) << target;
        EXPECT_TRUE(r.error().starts_with("写入文件失败：")) << r.error();
        // The message must go on past the prefix, carrying the system's reason.
        EXPECT_GT(r.error().size(), std::string("写入文件失败：").size()) << "with the reason";
        // A failed write leaves the previously remembered folder in place.
        EXPECT_EQ(desk.last_dir.get(), fs::path("/before")) << target;
    }
}

// The picker's choice becomes the save dialog's start folder, and the saved file's folder then
// becomes the picker's initial folder, because both commands use the same folder memory.
TEST(LastDir, FlowsBetweenThePickerAndTheSaveDialog) {
    ScriptedDesktop desk;
    desk.folder_answers.emplace_back(std::optional<fs::path>("/chosen"));
    ASSERT_TRUE(commands::pick_directory_with(std::nullopt, std::nullopt, desk.pick_deps()));

    ScratchDir dir;
    desk.save_answers.emplace_back(dir.folder("saved") / "x.txt");
    ASSERT_TRUE(commands::save_dialog_file_with("x.txt", "", desk.save_deps()));
    EXPECT_EQ(desk.save_requests.at(0).start_dir, fs::path("/chosen"));

    // Cancelling the second pick still records its request, which must start in the folder just
    // saved to.
    desk.folder_answers.emplace_back(std::optional<fs::path>());
    ASSERT_TRUE(commands::pick_directory_with(std::nullopt, std::nullopt, desk.pick_deps()));
    EXPECT_EQ(desk.folder_requests.at(1).initial_dir, dir / "saved");
}

}  // namespace

namespace {

// True when another thread can take LAST_DIR's lock within a generous wait.
bool lock_is_free(commands::FolderMemory& memory) {
    // The promise is held by a shared pointer so a detached thread can still set it after this
    // function returns.
    auto done = std::make_shared<std::promise<void>>();
    auto ready = done->get_future();
    std::thread other([&memory, done] {
        (void)memory.get();
        done->set_value();
    });
    // A lock held across the dialog would block get() for the dialog's whole length, so five
    // seconds without an answer counts as locked.
    const bool free = ready.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (free) {
        other.join();
    } else {
        other.detach();  // it finishes once the dialog returns
    }
    return free;
}

TEST(LastDir, NotLockedWhileEitherDialogIsOpen) {
    ScratchDir dir;
    ScriptedDesktop desk;
    desk.last_dir.set(dir.path());
    std::vector<bool> free;
    // The probe runs after the request is recorded and before the answer is taken, that is, while
    // the command waits on the dialog.
    desk.during_dialog = [&] { free.push_back(lock_is_free(desk.last_dir)); };
    desk.folder_answers.emplace_back(std::optional<fs::path>(dir.path()));
    ASSERT_TRUE(commands::pick_directory_with(std::nullopt, std::nullopt, desk.pick_deps()));
    desk.save_answers.emplace_back(dir / "x.txt");
    ASSERT_TRUE(commands::save_dialog_file_with("x.txt", "", desk.save_deps()));
    // One probe per dialog, picker first and then the save dialog.
    EXPECT_EQ(free, (std::vector<bool>{true, true}));
}

}  // namespace
