/*
 * Tests that restarting with a restore calls the supervisor hooks in a fixed order, or calls none
 * of them when there is no staged folder. Supervisor gives the command callbacks that each append
 * one text line to a shared vector, so one EXPECT_EQ compares the whole sequence. Each loop
 * iteration builds a fresh Supervisor, so no events carry over from the previous case.
 */
#include <gtest/gtest.h>

#include "commands/restore_core.h"
#include "scratch_dir.h"

using namespace velquin;
namespace fs = std::filesystem;
using velquin::testing::InDirectory;
using velquin::testing::ScratchDir;

namespace {

// Everything the command does to the supervisor, in order.
struct Supervisor {
    // Entries appear in the order the command called the hooks, which is what the tests compare.
    std::vector<std::string> events;
    // The lambdas are listed as log, kill, clear error, spawn; swapping two of the same signature
    // would attach the wrong event text to a hook.
    commands::RestoreDeps deps() {
        return {[this](std::string_view line) { events.push_back("log " + std::string(line)); },
                [this] { events.push_back("kill_backend"); },
                [this] { events.push_back("clear_last_backend_error"); },
                [this](std::vector<std::string> args, std::optional<std::string> marker) {
                    std::string e = "spawn_startup";
                    // Each argument is bracketed so that an empty argument or one with spaces is
                    // still visible in the event.
                    for (const auto& a : args) e += " [" + a + "]";
                    // An absent marker prints as none, so a spawn without a marker differs from
                    // one with ORLAP_RESTORE_OK.
                    events.push_back(e + " marker=" + marker.value_or("none"));
                }};
    }
};

TEST(RestartWithRestore, StopsClearsAndRestartsWithTheStage) {
    ScratchDir dir;
    const fs::path data = dir.folder("data");
    dir.folder("data/restore/staged");
    const std::string stage = (data / "restore" / "staged").string();
    // The second form adds leading blanks, a trailing slash and a newline, and must give the same
    // stage string as the plain path.
    const std::string given[] = {data.string(), "  " + data.string() + "/\n"};
    for (const auto& data_dir : given) {
        Supervisor sup;
        const auto r = commands::restart_with_restore_with(data_dir, sup.deps());
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(sup.events,
                  (std::vector<std::string>{
                      "log restart_with_restore: stage=" + stage,
                      "kill_backend",
                      "clear_last_backend_error",
                      "spawn_startup [--orlap.restore-stage=" + stage + "] marker=ORLAP_RESTORE_OK",
                  }))
            << data_dir;
    }
}

TEST(RestartWithRestore, BlankOrRelativeDataDirIsTakenFromTheCurrentDirectory) {
    ScratchDir dir;
    dir.folder("restore/staged");
    dir.folder("rel/restore/staged");
    // The scratch folder becomes current, so a blank data dir and the relative name rel resolve
    // against it, and the stage stays relative in both the log and the option.
    InDirectory in(dir.path());
    const std::pair<std::string, std::string> cases[] = {
        {" ", "restore/staged"},
        {"rel", "rel/restore/staged"},
    };
    for (const auto& [data_dir, stage] : cases) {
        Supervisor sup;
        ASSERT_TRUE(commands::restart_with_restore_with(data_dir, sup.deps()));
        // Only the first and last events depend on the input; the middle two are checked in full
        // by the previous test.
        ASSERT_EQ(sup.events.size(), 4u);
        EXPECT_EQ(sup.events[0], "log restart_with_restore: stage=" + stage);
        EXPECT_EQ(sup.events[3],
                  "spawn_startup [--orlap.restore-stage=" + stage + "] marker=ORLAP_RESTORE_OK");
    }
}

TEST(RestartWithRestore, MissingStageTouchesNothing) {
    ScratchDir dir;
    // Together with the missing folder below, this gives three ways to lack a stage: no staged
    // entry, staged being a file, and no data folder at all.
    dir.folder("no-stage/restore");
    dir.file("file-stage/restore/staged");
    const std::string cases[] = {(dir / "no-stage").string(), (dir / "file-stage").string(),
                                 (dir / "missing").string()};
    for (const auto& data_dir : cases) {
        Supervisor sup;
        const auto r = commands::restart_with_restore_with(data_dir, sup.deps());
        ASSERT_FALSE(r.ok()) << data_dir;
        EXPECT_EQ(r.error(), "未找到待恢复数据（请先在「完整备份」中上传备份文件）");
        // The command must not even log before it finds the stage missing.
        EXPECT_TRUE(sup.events.empty()) << "no log line, backend untouched: " << data_dir;
    }
}

TEST(RestartWithRestore, BackslashInAPosixNameStaysInTheOption) {
    // Where the preferred separator is not '/', a backslash would split the name, so the case
    // applies only to POSIX paths.
    if constexpr (fs::path::preferred_separator != '/') GTEST_SKIP() << "a separator there";
    ScratchDir dir;
    dir.folder("back\\slash/restore/staged");
    Supervisor sup;
    ASSERT_TRUE(commands::restart_with_restore_with((dir / "back\\slash").string(), sup.deps()));
    // The backslash must reach the spawn option as part of the folder name.
    EXPECT_NE(sup.events.at(3).find("back\\slash/restore/staged"), std::string::npos);
}

}  // namespace
