/*
 * Tests install_update_with end to end on a POSIX shell, with callbacks that record logs, pauses
 * and exit codes instead of acting on them. Each case places an installer in a scratch temp
 * folder, calls the install, then watches the files the spawned runner script leaves behind.
 * put_verified_installer fills verified_ through download_update_with, and setup() hands that same
 * verified_ to the install, so a file counts as verified only if it was checked before the install
 * call. The old executable is a copy of the system shell that ends on its own, which shows whether
 * the runner waited for it.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "environment.h"
#include "planted.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "recording_emitter.h"
#include "scratch_dir.h"
#include "updater/download.h"
#include "updater/hash.h"
#include "updater/install.h"
#include "updater/installer_files.h"

namespace velquin::updater {
namespace {

using namespace std::chrono_literals;

// Names the installer file through installer_path; the same text is passed to every install call.
constexpr std::string_view kVersion = "0.2.0";
// Holds a space and a single quote, so every path to it must survive the runner's quoting; the
// script in kStandInInstaller rewrites a file of exactly this name.
constexpr std::string_view kExecutable = "velquin app's";
// The refusal text expected whenever the file at the installer path is not the one that was
// verified.
constexpr std::string_view kNotVerified = "安装包未通过校验，请重新下载";

// Records what it was given, replaces the executable with one that leaves a mark, ends with 3.
constexpr std::string_view kStandInInstaller = R"(#!/bin/sh
dir=${2#/D=}
{ printf '%s\n' "$@"; [ -e "$dir/old-ended" ] && echo old-ended-first; } > "$dir/installer-ran"
rm -f "$dir/velquin app's"
printf '#!/bin/sh\n: > "$(dirname "$0")/new-started"\n' > "$dir/velquin app's"
chmod +x "$dir/velquin app's"
exit 3
)";

// Polls every 20 ms and checks done before the deadline, so done always runs at least once;
// returns false only when the limit has passed with done still false.
bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

class InstallUpdate : public ::testing::Test {
  protected:
    // wait_pid 0 is for calls with no process to wait for. Logging, sleeping and exiting are
    // recorded into the vectors rather than done, so the test process never pauses or exits and
    // each test can compare what was asked.
    InstallSetup setup(long wait_pid = 0) {
        return {.temp_dir = temp_.path(),
                .tools = tools_,
                .verified = verified_,
                .executable_path = [this]() -> Result<std::filesystem::path> {
                    // Clearing executable_known_ lets a test make the install folder impossible to
                    // find.
                    if (!executable_known_) return make_error("gone");
                    return executable();
                },
                .wait_pid = wait_pid,
                .log = [this](std::string_view line) { logs_.emplace_back(line); },
                .sleep = [this](std::chrono::milliseconds pause) { sleeps_.push_back(pause); },
                .exit = [this](int code) { exits_.push_back(code); }};
    }

    // Every install path in these tests is built from the canonical path, so the log line and
    // installer arguments compared below match what executable_path hands in.
    std::filesystem::path install_dir() const {
        return std::filesystem::canonical(install_.path());
    }
    std::filesystem::path executable() const { return install_dir() / kExecutable; }
    // Both paths come from the updater's own helpers applied to temp_, so the tests look exactly
    // where the install code writes.
    std::filesystem::path installer() const { return installer_path(temp_.path(), kVersion); }
    std::filesystem::path script() const { return runner_script_path(temp_.path(), ".sh"); }

    // Puts the installer in place and has it verified the way a download does.
    void put_verified_installer(std::string_view content) {
        // Any earlier installer is overwritten, which lets one test verify several times.
        ASSERT_TRUE(platform::write_whole_file(installer(), content).ok());
        testing::RecordingEmitter events;
        DownloadChildSlot slot;
        std::atomic<bool> cancelled{false};
        // verified_ is the object setup() later passes to the install, so this call is what makes
        // the file count as verified; the size and hash given match content exactly.
        const DownloadSetup download{temp_.path(), tools_,    slot,
                                     cancelled,    verified_, events.emitter()};
        // The file is complete: only the verification runs.
        ASSERT_TRUE(download_update_with(download, {"http://127.0.0.1:1/", sha256(content),
                                                    content.size(), std::string(kVersion)})
                        .ok());
    }

    std::string sha256(std::string_view content) {
        // Written in the install folder, not temp_, so temp_ holds only what the install code
        // leaves there, as the is_empty checks require.
        const auto file = install_.path() / "hash-me";
        EXPECT_TRUE(platform::write_whole_file(file, content).ok());
        const auto hash = hash_file(tools_, file);
        platform::remove_file(file);
        // hash_file returns a Result holding an optional; a failure or an empty optional both give
        // an empty string here.
        return hash.ok() && *hash ? **hash : std::string();
    }

    // A copy of the system shell under the executable's name, running for about two seconds.
    platform::Child start_old_executable() {
        // The copy carries the executable's name, so the runner sees a live process under it;
        // owner_all keeps it runnable.
        std::filesystem::copy_file("/bin/sh", executable());
        std::filesystem::permissions(executable(), std::filesystem::perms::owner_all);
        platform::SpawnRequest request;
        request.program = executable();
        // About two seconds after start this writes old-ended, so the installer's record holds
        // old-ended-first only when the runner waited for this process.
        request.args = {"-c", "sleep 2; : > '" + (install_dir() / "old-ended").string() + "'"};
        auto child = platform::spawn(request);
        EXPECT_TRUE(child.ok()) << child.error();
        return std::move(child.value());
    }

    // A refusal must carry the expected error, leave no runner script and never reach the exit
    // callback.
    void expect_refused(std::string_view version, std::string_view error) {
        const auto refused = install_update_with(setup(), version);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error(), error);
        EXPECT_FALSE(platform::entry_exists(script()));
        EXPECT_TRUE(exits_.empty());
    }

    testing::ScratchDir temp_;
    testing::ScratchDir install_;
    platform::SystemTools tools_ = platform::system_tools();
    // Filled by put_verified_installer and read by the install through setup().
    VerifiedInstallers verified_;
    bool executable_known_ = true;
    // What the install logged, paused for and exited with, in call order.
    std::vector<std::string> logs_;
    std::vector<std::chrono::milliseconds> sleeps_;
    std::vector<int> exits_;
};

TEST_F(InstallUpdate, RunnerWaitsInstallsCleansUpAndStartsTheNewExecutable) {
    put_verified_installer(kStandInInstaller);
    platform::Child old = start_old_executable();

    // An inherited variable of that name is replaced on the runner.
    ::setenv("MARVO_INSTALL_DIR", "/nonexistent", 1);
    // Passing the old process's id makes the runner wait for it before running the installer.
    const auto installed = install_update_with(setup(old.id()), kVersion);
    ::unsetenv("MARVO_INSTALL_DIR");
    ASSERT_TRUE(installed.ok()) << installed.error();
    EXPECT_EQ(logs_, std::vector<std::string>{"install_update: spawning runner, install_dir=" +
                                              install_dir().string()});
    // One 1200 ms pause and one exit with code 0, both recorded rather than performed.
    EXPECT_EQ(sleeps_, std::vector<std::chrono::milliseconds>{1200ms});
    EXPECT_EQ(exits_, std::vector<int>{0});

    ASSERT_TRUE(
        wait_until([&] { return platform::entry_exists(install_dir() / "new-started"); }, 20s));
    // The installer got /S and /D= with the install folder, which the script strips with ${2#/D=},
    // and old-ended already existed; its exit code 3 did not stop the new executable from
    // starting.
    EXPECT_EQ(testing::read_all(install_dir() / "installer-ran"),
              "/S\n/D=" + install_dir().string() + "\nold-ended-first\n");
    // After the run both the script and the installer are gone.
    EXPECT_TRUE(wait_until([&] { return !platform::entry_exists(script()); }, 5s));
    EXPECT_FALSE(platform::entry_exists(installer()));
    // Reaps the old process, which has ended by now.
    old.wait();
}

TEST_F(InstallUpdate, WhatWasPlantedAtTheRunnersPlaceNeverRuns) {
    // A process that has ended: the runner need not wait.
    platform::SpawnRequest quick;
    // Spawned and waited for before the loop, so its id names a process that has already ended.
    quick.program = "/bin/true";
    auto ended = platform::spawn(quick);
    ASSERT_TRUE(ended.ok());
    const long gone = ended->id();
    ended->wait();
    for (const testing::Planted& c :
         {testing::kWorldWritableScript, testing::kFifo, testing::kLinkToOurs}) {
        // Each planted kind is tried in turn with a fresh verified installer and a victim file in
        // the install folder.
        SCOPED_TRACE(c.name);
        put_verified_installer(kStandInInstaller);
        const auto victim = install_dir() / "profile";
        ASSERT_TRUE(platform::write_whole_file(victim, "victim").ok());
        c.plant(script(), victim);
        // The install must still succeed and run the real installer whatever sits at the script
        // path.
        ASSERT_TRUE(install_update_with(setup(gone), kVersion).ok());
        ASSERT_TRUE(
            wait_until([&] { return platform::entry_exists(install_dir() / "new-started"); }, 20s));
        EXPECT_TRUE(wait_until([&] { return !platform::entry_exists(script()); }, 5s));
        // The victim keeps its content and the planted-ran marker never appears.
        EXPECT_EQ(testing::read_all(victim), "victim");
        EXPECT_FALSE(platform::entry_exists(temp_.path() / "planted-ran"));
        // Markers are cleared so the next kind's waits cannot pass on this run's files.
        platform::remove_file(install_dir() / "new-started");
        platform::remove_file(install_dir() / "installer-ran");
    }
}

TEST_F(InstallUpdate, AnInstallerReachedThroughALinkIsNotHandedOn) {
    put_verified_installer(kStandInInstaller);
    const auto moved = install_dir() / "real-installer";
    // The verified bytes stay untouched; only the installer path turns into a symlink to them, and
    // that alone leads to refusal.
    std::filesystem::rename(installer(), moved);
    std::filesystem::create_symlink(moved, installer());
    expect_refused(kVersion, kNotVerified);
}

TEST_F(InstallUpdate, RunnerSkipsAnInstallerChangedWhileItWaited) {
    put_verified_installer(kStandInInstaller);
    platform::Child old = start_old_executable();
    // The install returns while the runner is still waiting on the old process for about two
    // seconds.
    ASSERT_TRUE(install_update_with(setup(old.id()), kVersion).ok());

    std::string changed(kStandInInstaller);
    // Swapping the last character for a space keeps the size the same, so only the content shows
    // the change.
    changed.back() = ' ';
    ASSERT_TRUE(platform::write_whole_file(installer(), changed).ok());

    ASSERT_TRUE(wait_until([&] { return !platform::entry_exists(script()); }, 20s));
    // The runner ends without running the changed file, yet still deletes it.
    EXPECT_FALSE(platform::entry_exists(install_dir() / "installer-ran"));
    EXPECT_FALSE(platform::entry_exists(installer()));
    old.wait();
}

// As a user who could reach the folder would: the installer swapped for another program the
// moment the runner has hashed it (the runner hashes its standard input, the shell a named file).
TEST_F(InstallUpdate, TheRunnerRunsExactlyTheBytesItHashed) {
    put_verified_installer(kStandInInstaller);
    const auto bin = install_.path() / "bin";
    std::filesystem::create_directory(bin);
    const auto swapped_ran = install_dir() / "swapped-ran";
    // This sha256sum hands calls with arguments to the system tool; called with none it hashes
    // standard input, then replaces the installer by renaming in a script that would write
    // SWAPPED_RAN.
    ASSERT_TRUE(platform::write_whole_file(bin / "sha256sum", R"(#!/bin/sh
[ $# -gt 0 ] && exec /usr/bin/sha256sum "$@"
/usr/bin/sha256sum
printf '#!/bin/sh\n: > "%s"\n' "$SWAPPED_RAN" > "$SWAP_TARGET.new"
chmod +x "$SWAP_TARGET.new"
mv -f "$SWAP_TARGET.new" "$SWAP_TARGET"
)")
                    .ok());
    std::filesystem::permissions(bin / "sha256sum", std::filesystem::perms::owner_all);
    testing::Environment env;
    // Putting bin first on PATH makes the runner find this sha256sum before the system one.
    env.set("PATH", bin.string() + ":" + ::getenv("PATH"));
    env.set("SWAP_TARGET", installer().string());
    env.set("SWAPPED_RAN", swapped_ran.string());

    platform::Child old = start_old_executable();
    ASSERT_TRUE(install_update_with(setup(old.id()), kVersion).ok());
    ASSERT_TRUE(wait_until([&] { return !platform::entry_exists(script()); }, 20s));
    // The hashed installer ran and the swapped-in file did not, so the runner executed the bytes
    // it hashed rather than opening the path again.
    EXPECT_TRUE(platform::entry_exists(install_dir() / "installer-ran"));
    EXPECT_FALSE(platform::entry_exists(swapped_ran));
    // Nothing of the run is left beside the installer.
    EXPECT_TRUE(std::filesystem::is_empty(temp_.path()));
    old.wait();
}

TEST_F(InstallUpdate, RefusesAMissingInstaller) {
    // Refused before anything is written, so temp_ stays empty.
    expect_refused(kVersion, "安装包不存在，请重新下载");
    EXPECT_TRUE(std::filesystem::is_empty(temp_.path()));
}

TEST_F(InstallUpdate, RefusesAnInstallerThisProcessDidNotVerify) {
    // Written directly rather than through put_verified_installer, so verified_ holds no record of
    // it.
    ASSERT_TRUE(platform::write_whole_file(installer(), kStandInInstaller).ok());
    expect_refused(kVersion, kNotVerified);
}

TEST_F(InstallUpdate, RefusesAVerifiedInstallerChangedSince) {
    put_verified_installer(kStandInInstaller);
    std::string same_size(kStandInInstaller);
    same_size.back() = ' ';
    // With the time put back below, the file differs from the verified one only in content, and
    // that still leads to refusal.
    const auto modified = std::filesystem::last_write_time(installer());
    ASSERT_TRUE(platform::write_whole_file(installer(), same_size).ok());
    std::filesystem::last_write_time(installer(), modified);  // size and time as verified
    expect_refused(kVersion, kNotVerified);

    // Verified again, then one byte appended: a change of size is refused too.
    put_verified_installer(kStandInInstaller);
    ASSERT_TRUE(platform::write_whole_file(installer(), std::string(kStandInInstaller) + "#").ok());
    expect_refused(kVersion, kNotVerified);
}

TEST_F(InstallUpdate, ReportsEachStepThatFails) {
    // No installer exists yet, and still the error is about the version, so the version check runs
    // first.
    expect_refused("0.2/../x", "版本号含有不允许的字符");

    put_verified_installer(kStandInInstaller);
    // executable_path now fails, so the install folder cannot be determined.
    executable_known_ = false;
    expect_refused(kVersion, "无法确定安装目录");
    executable_known_ = true;

    // An interpreter that cannot be found makes starting the runner fail, and no exit is
    // requested.
    tools_.interpreter = "velquin-no-such-tool";
    const auto not_started = install_update_with(setup(), kVersion);
    ASSERT_FALSE(not_started.ok());
    EXPECT_TRUE(not_started.error().starts_with("无法启动更新程序：")) << not_started.error();
    EXPECT_TRUE(exits_.empty());

    // Whatever is at the script path is replaced by a directory, so writing the script fails.
    platform::remove_file(script());
    std::filesystem::create_directory(script());
    const auto not_written = install_update_with(setup(), kVersion);
    ASSERT_FALSE(not_written.ok());
    EXPECT_TRUE(not_written.error().starts_with("无法写入更新脚本：")) << not_written.error();
    // None of these failing calls wrote the spawning log line.
    EXPECT_TRUE(logs_.empty());
}

}  // namespace
}  // namespace velquin::updater
