// The XDG rules for the user's folders, against a prepared home and config folder.
#include "platform/known_folders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "environment.h"
#include "scratch_dir.h"

namespace velquin::platform {
namespace {

// Folds a found path or an error into one string, so every case, failing ones included, is a
// single comparison against expected text.
std::string folder(KnownFolder which) {
    auto path = known_folder(which);
    return path ? path->string() : "error: " + path.error();
}

TEST(KnownFolders, XdgVariablesAndUserDirs) {
    testing::ScratchDir scratch;
    const std::string home = scratch.path() / "home";
    const std::string config = scratch.path() / "config";
    std::filesystem::create_directories(config);
    // The file exercises $HOME expansion, an absolute value, a relative value (videos, which must
    // be refused) and a repeated key whose last line must win.
    std::ofstream(config + "/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                              << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                              << "XDG_MUSIC_DIR=\"/srv/music\"\n"
                                              << "XDG_VIDEOS_DIR=\"relative/videos\"\n"
                                              << "XDG_DOWNLOAD_DIR=\"$HOME/old\"\n"
                                              << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n";
    testing::Environment env;
    env.set("HOME", home);
    env.set("XDG_CONFIG_HOME", config);
    env.set("XDG_CACHE_HOME", "relative/cache");  // not absolute: ignored
    env.set("XDG_DATA_HOME", std::nullopt);
    env.set("XDG_RUNTIME_DIR", std::nullopt);
    // TMPDIR gives the Temp folder as set; with XDG_DATA_HOME unset, Data and LocalData both fall
    // back to ~/.local/share.
    env.set("TMPDIR", "/var/tmp");

    struct Case {
        KnownFolder folder;
        std::string expected;
    };
    // Desktop is absent from user-dirs.dirs yet still resolves to ~/Desktop, while absent Videos
    // and Pictures entries are errors; the relative cache value falls back to ~/.cache.
    const Case cases[] = {
        {KnownFolder::Home, home},
        {KnownFolder::Config, config},
        {KnownFolder::Cache, home + "/.cache"},
        {KnownFolder::Data, home + "/.local/share"},
        {KnownFolder::LocalData, home + "/.local/share"},
        {KnownFolder::Temp, "/var/tmp"},
        {KnownFolder::Documents, home + "/Dokumente"},
        {KnownFolder::Music, "/srv/music"},
        {KnownFolder::Downloads, home + "/Downloads"},
        {KnownFolder::Desktop, home + "/Desktop"},
        {KnownFolder::Videos,
         "error: this system names no videos folder (user-dirs.dirs has no XDG_VIDEOS_DIR)"},
        {KnownFolder::Pictures,
         "error: this system names no pictures folder (user-dirs.dirs has no XDG_PICTURES_DIR)"},
        {KnownFolder::Runtime,
         "error: this system names no runtime folder (XDG_RUNTIME_DIR is not set)"},
    };
    for (const auto& c : cases) {
        // The enum value is printed as an int so a failing row can be told apart.
        EXPECT_EQ(folder(c.folder), c.expected) << static_cast<int>(c.folder);
    }
    // Setting the variable after the earlier query changes the answer, so the runtime folder is
    // read anew on each call.
    env.set("XDG_RUNTIME_DIR", "/run/user/1000");
    EXPECT_EQ(folder(KnownFolder::Runtime), "/run/user/1000");
}

}  // namespace
}  // namespace velquin::platform
