// The desktop hand-off for links and folders, with stand-in launchers and handlers that
// record the arguments they were given.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstdlib>

#include "commands/link_commands.h"
#include "commands/link_core.h"
#include "eventually.h"
#include "platform/shell_open.h"
#include "scratch_dir.h"
#include "support.h"

using namespace velquin;
namespace fs = std::filesystem;
using velquin::testing::eventually;
using velquin::testing::read_fields;
using velquin::testing::ScratchDir;

namespace {

// A program that writes its name and arguments, NUL-separated, then a "done" file. Shell
// built-ins only, so that it runs with a PATH that holds nothing else.
void stand_in(const fs::path& program, const fs::path& record) {
    std::ofstream(program) << "#!/bin/sh\n"
                           << "printf '%s\\0' \"${0##*/}\" \"$@\" > '" << record.string() << "'\n"
                           << ": > '" << record.string() << ".done'\n";
    fs::permissions(program, fs::perms::owner_all);
}

class LaunchUrl : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_path_ = std::getenv("PATH");
        setenv("PATH", (dir_ / "bin").c_str(), 1);
        dir_.folder("bin");
    }
    void TearDown() override { setenv("PATH", saved_path_.c_str(), 1); }

    std::vector<std::string> recorded(const char* name) {
        const fs::path record = dir_ / (std::string(name) + ".rec");
        if (!eventually([&] { return fs::exists(record.string() + ".done"); })) return {};
        return read_fields(record);
    }

    ScratchDir dir_;
    std::string saved_path_;
};

// Shell syntax in a link must reach the launcher as one plain argument.
const std::string kTrickyUrl = "https://example.com/?q=a b&c=$(touch pwned);|`touch pwned` *";

TEST_F(LaunchUrl, StartsXdgOpenWithTheLinkAsOneArgument) {
    stand_in(dir_ / "bin" / "xdg-open", dir_ / "xdg-open.rec");
    stand_in(dir_ / "bin" / "gio", dir_ / "gio.rec");
    ASSERT_TRUE(platform::launch_url(kTrickyUrl));
    EXPECT_EQ(recorded("xdg-open"), (std::vector<std::string>{"xdg-open", kTrickyUrl}));
    EXPECT_FALSE(fs::exists(dir_ / "gio.rec")) << "the fallback runs only when needed";
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_TRUE(eventually([] { return test::child_processes().empty(); }))
        << "the launcher is reaped";
}

TEST_F(LaunchUrl, FallsBackToGioOpen) {
    stand_in(dir_ / "bin" / "gio", dir_ / "gio.rec");
    ASSERT_TRUE(commands::open_url("  " + kTrickyUrl + " "));
    EXPECT_EQ(recorded("gio"), (std::vector<std::string>{"gio", "open", kTrickyUrl}));
}

TEST_F(LaunchUrl, NeitherLauncherGivesTheSystemsReason) {
    const auto r = commands::open_url("https://example.com");
    ASSERT_FALSE(r.ok());
    const std::string prefix = "无法打开浏览器：";
    EXPECT_TRUE(r.error().starts_with(prefix)) << r.error();
    EXPECT_GT(r.error().size(), prefix.size()) << r.error();
}

// GIO reads the desktop's handler tables once per process, so each case sets them up before
// its first GIO call, in a process of its own.
void use_handler_tables(const ScratchDir& dir, bool with_folder_handler) {
    const fs::path data = dir.folder("data"), config = dir.folder("config");
    const fs::path none = dir.folder("none");
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_DATA_DIRS", none.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", none.c_str(), 1);
    if (!with_folder_handler) return;
    stand_in(dir / "files", dir / "files.rec");
    dir.file("data/applications/velquin-test-files.desktop",
             "[Desktop Entry]\nType=Application\nName=Files\nExec=" + (dir / "files").string() +
                 " %u\nMimeType=inode/directory;\n");
    dir.file("config/mimeapps.list",
             "[Default Applications]\ninode/directory=velquin-test-files.desktop\n");
}

TEST(OpenFolder, HandsTheFoldersUriToTheDefaultHandler) {
    ScratchDir dir;
    use_handler_tables(dir, true);
    gtk_init_check(nullptr, nullptr);  // as in the shell, when there is a display
    const fs::path folder = dir.folder("my folder");
    EXPECT_EQ(platform::open_folder(folder), std::nullopt);
    const auto iterate = [] { g_main_context_iteration(nullptr, FALSE); };
    ASSERT_TRUE(eventually([&] { return fs::exists(dir / "files.rec.done"); }, iterate));
    EXPECT_EQ(read_fields(dir / "files.rec"), (std::vector<std::string>{"files", folder.string()}));
    // GIO reaps the handler from the main loop, as it runs in the shell.
    EXPECT_TRUE(eventually([] { return test::child_processes().empty(); }, iterate));
}

TEST(OpenFolder, NoHandlerIsAFailureThatSaysSo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process with fresh GIO tables
    EXPECT_EXIT(
        {
            std::string said;
            {
                ScratchDir dir;
                use_handler_tables(dir, false);
                const auto failure = platform::open_folder(dir.path());
                if (failure && !failure->apartment_failed) said = failure->reason + "|";
                said += commands::open_directory_with(dir.path().string(), platform::open_folder,
                                                      [](std::string_view) {})
                            .error();
            }
            std::fprintf(stderr, "said: %s\n", said.c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "said: "
        "没有可以打开文件夹的应用程序\\|系统无法打开该文件夹（没有可以打开文件夹的应用程序）\n");
}

}  // namespace
