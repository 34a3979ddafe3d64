// The folder and save commands as the page gets them: real GTK dialogs, the real LAST_DIR and
// the real log file, driven with the keyboard.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "commands/link_commands.h"
#include "commands/save_file.h"
#include "gtk_person.h"
#include "scratch_dir.h"
#include "support.h"

using namespace velquin;
namespace fs = std::filesystem;
using velquin::testing::Person;
using velquin::testing::ScratchDir;

namespace {

// Runs the real commands in sequence, so each dialog's starting folder depends on what the step
// before it chose or saved. The order of the blocks matters.
TEST(CommandsWithRealDialogs, LastDirFlowsFromThePickerToTheSaveDialogAndBack) {
    ScratchDir dir;
    // Keeps GTK chooser settings in memory, so nothing the dialogs remember persists between runs.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("APPDATA", dir.folder("appdata").c_str(), 1);  // the log goes here
    // With no LAST_DIR yet, the first pick opens in Downloads under this profile folder.
    setenv("USERPROFILE", dir.folder("profile").c_str(), 1);
    const fs::path downloads = dir.folder("profile/Downloads");
    // Without a display the test fails here rather than hanging in a dialog.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    const fs::path chosen = dir.folder("chosen"), saved = dir.folder("saved");

    {
        // The picked folder is logged and becomes LAST_DIR, which the next steps rely on.
        Person person("xdotool key alt+s");  // accepts the folder it opened in
        const auto r = commands::pick_directory(std::nullopt, std::nullopt);
        ASSERT_TRUE(r.ok()) << r.error();
        ASSERT_EQ(*r, std::optional<std::string>(downloads.string()));
    }
    {
        // Types a full path only once the location entry exists and is empty. It then waits for
        // the text to show before pressing Return.
        Person person(
            "xdotool key ctrl+l; wait_entry_from ''; xdotool key ctrl+a; xdotool type --delay 20 "
            "'" +
            chosen.string() + "/'; wait_entry_from '" + chosen.string() + "/'; xdotool key Return");
        const auto r = commands::pick_directory(std::nullopt, std::nullopt);
        ASSERT_TRUE(r.ok()) << r.error();
        ASSERT_EQ(*r, std::optional<std::string>(chosen.string()));
    }
    {
        // The save dialog opens in LAST_DIR, which is the folder chosen just before.
        Person person("xdotool key Return");  // starts in the chosen folder
        // The second argument is base64 and the file receives the decoded bytes, as the read-back
        // shows.
        const auto r = commands::save_dialog_file("导出.txt", "5ZCv5Yqo");
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, std::optional<std::string>((chosen / "导出.txt").string()));
        EXPECT_EQ(velquin::test::read_file(chosen / "导出.txt"), "启动");
    }
    {
        // Waits for the suggested name "x" to appear, then replaces it with a path in another
        // folder.
        Person person("wait_entry x; xdotool key ctrl+a; xdotool type --delay 20 '" +
                      saved.string() + "/export.bin'; wait_entry_from '" + saved.string() +
                      "/export.bin'; xdotool key Return");
        const auto r = commands::save_dialog_file("x", "");
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, std::optional<std::string>((saved / "export.bin").string()));
    }
    {
        // Cancelling returns ok with no path and leaves LAST_DIR unchanged.
        Person person("xdotool key Escape");
        const auto r = commands::pick_directory(std::nullopt, std::nullopt);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, std::nullopt);
    }
    {
        Person person("xdotool key alt+s");
        // A blank defaultDir is ignored, so the dialog opens in LAST_DIR, which the earlier save
        // set to the saved folder.
        const auto r = commands::pick_directory(" ", std::nullopt);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, std::optional<std::string>(saved.string()));
    }
    const std::string log =
        velquin::test::read_file(dir / "appdata" / "cn.marvo.desktop" / "desktop.log");
    EXPECT_NE(log.find("] pick_directory: " + downloads.string() + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] pick_directory: " + chosen.string() + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] pick_directory: " + saved.string() + "\n"), std::string::npos) << log;
    // Counts newline characters. Only the three accepted picks above may have written lines.
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = log.find('\n', at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 3u) << "a cancelled pick and the saves log nothing:\n" << log;
}

}  // namespace
