// The real GTK dialogs under a virtual display, driven with the keyboard as a person would.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <fstream>

#include "gtk_person.h"
#include "platform/dialogs.h"
#include "support.h"

namespace fs = std::filesystem;
using velquin::testing::Person;
namespace platform = velquin::platform;

namespace {

// Each test gets its own folder tree under the temp directory, named after the process id and the
// test name so that concurrent runs do not share files.
class GtkDialogs : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Runs once for the whole suite. A failed GTK start stops the suite before any dialog can
        // block.
        setenv("GSETTINGS_BACKEND", "memory", 1);  // leave the user's chooser settings alone
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    }
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("velquin-dialogs-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root_ / "start");
        fs::create_directories(root_ / "other");
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

// The dialog is given "start" as its initial folder, so getting "other" back proves the typed
// location won.
TEST_F(GtkDialogs, FolderTypedIntoTheLocationIsChosen) {
    const std::string typed = (root_ / "other").string() + "/";
    Person person(
        "xdotool key ctrl+l; wait_entry_from ''; xdotool key ctrl+a; xdotool type --delay 20 '" +
        typed + "'; wait_entry_from '" + typed + "'; xdotool key Return");
    const auto chosen = platform::pick_folder({"Velquin folder test", root_ / "start"});
    ASSERT_TRUE(chosen.ok()) << chosen.error();
    ASSERT_TRUE(chosen->has_value());
    // Resolved paths are compared, so different spellings of the same folder still match.
    EXPECT_EQ(fs::canonical(**chosen), fs::canonical(root_ / "other"));
}

TEST_F(GtkDialogs, FolderChooserOpensInTheInitialFolder) {
    // Only Select is pressed, so the answer is exactly the folder the chooser opened in.
    Person person("xdotool key alt+s");  // the Select button, nothing else touched
    const auto chosen = platform::pick_folder({"Velquin folder test", root_ / "start"});
    ASSERT_TRUE(chosen.ok()) << chosen.error();
    ASSERT_TRUE(chosen->has_value());
    EXPECT_EQ(fs::canonical(**chosen), fs::canonical(root_ / "start"));
}

TEST_F(GtkDialogs, FolderChooserTitledWithThePrompt) {
    // The script accepts only if the window title matches. Otherwise it presses Escape, and a
    // missing answer then marks the wrong title.
    Person person(
        "[ \"$(xdotool getwindowname $W)\" = '请选择文件夹' ] && xdotool key alt+s || "
        "xdotool key Escape");
    const auto chosen = platform::pick_folder({"请选择文件夹", root_ / "start"});
    ASSERT_TRUE(chosen.ok()) << chosen.error();
    EXPECT_TRUE(chosen->has_value()) << "the window was not titled with the prompt";
}

TEST_F(GtkDialogs, EscapeCancelsTheFolderChooser) {
    Person person("xdotool key Escape");
    const auto chosen = platform::pick_folder({"Velquin folder test", root_ / "start"});
    ASSERT_TRUE(chosen.ok()) << chosen.error();
    EXPECT_FALSE(chosen->has_value());
}

// Runs all save cases in one test against the same "start" folder. The pre-made exists.txt drives
// the replace-confirmation cases.
TEST_F(GtkDialogs, SaveDialogCases) {
    std::ofstream(root_ / "start" / "exists.txt") << "old";
    const std::string other = (root_ / "other").string();
    struct Case {
        const char* what;
        std::string suggested;
        std::string script;
        // Null means the dialog must end cancelled.
        std::optional<fs::path> expected;  // relative to root_
    } cases[] = {
        {"suggested name and starting folder taken as they are", "报告 2024.txt",
         "xdotool key Return", fs::path("start") / "报告 2024.txt"},
        {"a typed path replaces the suggestion", "a.txt",
         "wait_entry a.txt; xdotool key ctrl+a; xdotool type --delay 20 '" + other +
             "/typed.txt'; wait_entry_from '" + other + "/typed.txt'; xdotool key Return",
         fs::path("other") / "typed.txt"},
        {"an existing file is replaced after confirmation", "exists.txt",
         "xdotool key Return; second_window; xdotool key alt+r", fs::path("start") / "exists.txt"},
        {"declining the replacement and then cancelling", "exists.txt",
         "xdotool key Return; second_window; xdotool key Escape; sleep 0.5; "
         "xdotool windowfocus --sync $W; sleep 0.3; xdotool key Escape",
         std::nullopt},
        {"Escape cancels", "a.txt", "xdotool key Escape", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each Person finishes its script and cleans up before the next case's dialog opens.
        Person person(c.script);
        // choose_save_path gives an optional path directly, with no error alternative.
        const auto chosen = platform::choose_save_path({c.suggested, root_ / "start"});
        if (c.expected) {
            ASSERT_TRUE(chosen.has_value());
            EXPECT_EQ(*chosen, root_ / *c.expected);
        } else {
            EXPECT_FALSE(chosen.has_value()) << *chosen;
        }
    }
    // Even after a confirmed replacement, the old content stays, because only the path is chosen
    // here.
    EXPECT_EQ(velquin::test::read_file(root_ / "start" / "exists.txt"), "old")
        << "the dialog itself writes nothing";
}

}  // namespace
