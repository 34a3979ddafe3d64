/*
 * Exercises child processes on POSIX: spawn starts a program from a SpawnRequest, and the returned
 * child hands out pipe readers through take_stdout and take_stderr. wait, try_wait, terminate and
 * watch_exit follow the child's end, while run_captured spawns, collects both outputs and waits in
 * one call. A child ended by terminate reports -9 as its code. PipeReader::read fills a buffer and
 * reports Data with a size, End, or TimedOut when given a deadline. Many tests run each case
 * untied and again tied through end_with_shell, since tied children start by another road.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/fs.h"
#include "support.h"

namespace p = velquin::platform;
using velquin::test::TempDir;
using velquin::test::write_script;
using Kind = p::PipeReader::Chunk::Kind;
using namespace std::chrono_literals;

namespace {

// Reads until the first chunk that is not Data, so End or any other kind ends the loop with what
// was gathered.
std::string read_all(p::PipeReader& reader) {
    std::string all;
    std::array<char, 8192> buffer;
    for (;;) {
        const auto chunk = reader.read(buffer);
        if (chunk.kind != Kind::Data) return all;
        all.append(buffer.data(), chunk.size);
    }
}

// Builds a shell command with both outputs piped; tied sets end_with_shell.
p::SpawnRequest sh(std::string script, bool tied = false) {
    p::SpawnRequest r;
    r.end_with_shell = tied;
    r.program = "/bin/sh";
    r.args = {"-c", std::move(script)};
    r.pipe_stdout = true;
    r.pipe_stderr = true;
    return r;
}

}  // namespace

TEST(Process, ArgumentsArriveUnchangedAndNeverThroughAShell) {
    TempDir dir;
    // The script's name holds a space, and it prints each argument in brackets, so an empty one
    // shows as [] and any splitting would show as extra lines.
    write_script(dir / "echo args", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done");
    p::SpawnRequest r;
    r.program = dir / "echo args";
    // Quotes, $HOME, an empty string and shell metacharacters must all arrive exactly as given.
    r.args = {"two words", "\"quoted\"", "$HOME", "", "中文;|&"};
    r.pipe_stdout = true;
    auto child = p::spawn(r);
    ASSERT_TRUE(child) << child.error();
    auto out = child->take_stdout();
    ASSERT_TRUE(out);
    EXPECT_EQ(read_all(*out), "[two words]\n[\"quoted\"]\n[$HOME]\n[]\n[中文;|&]\n");
    EXPECT_EQ(child->wait(), 0);
}

// Children tied to the shell (end_with_shell) start by another road; they keep the contract.
TEST(Process, StdoutAndStderrArePipedApart) {
    for (bool tied : {false, true}) {
        auto child = p::spawn(sh("echo out; echo err >&2; exit 3", tied));
        ASSERT_TRUE(child);
        auto out = child->take_stdout();
        auto err = child->take_stderr();
        // Taking a pipe moves it out, so the child no longer has it.
        EXPECT_FALSE(child->has_stdout());
        EXPECT_EQ(read_all(*out), "out\n");
        EXPECT_EQ(read_all(*err), "err\n");
        // The exit status 3 comes back as the code.
        EXPECT_EQ(child->wait(), 3);
    }
}

// Start failures come back from spawn as its error, with the system's text; a plain file without
// execute permission and a folder both give Permission denied.
TEST(Process, StartFailuresCarryTheSystemsDescription) {
    TempDir dir;
    velquin::test::write_file(dir / "plain", "not a program");
    struct Case {
        std::filesystem::path program;
        const char* text;
    } cases[] = {
        {dir / "missing", "No such file or directory"},
        {dir / "plain", "Permission denied"},
        {dir.path(), "Permission denied"},
    };
    for (bool tied : {false, true}) {
        for (const auto& c : cases) {
            p::SpawnRequest r;
            r.program = c.program;
            r.pipe_stdout = true;
            r.end_with_shell = tied;
            auto child = p::spawn(r);
            ASSERT_FALSE(child) << c.program;
            EXPECT_EQ(child.error(), c.text);
        }
    }
}

TEST(Process, ChildGetsOnlyItsOwnPipeEnds) {
    // A descriptor opened without close-on-exec (as a careless library might) stays out too.
    const int leaky = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 0);
    for (bool tied : {false, true}) {
        // ls lists the descriptors it holds, so the leaky one would add a number to the expected
        // list.
        auto child = p::spawn(sh("ls /proc/self/fd", tied));
        ASSERT_TRUE(child);
        auto out = child->take_stdout();
        // ls itself holds one descriptor for the directory it lists.
        EXPECT_EQ(read_all(*out), "0\n1\n2\n3\n");
        EXPECT_EQ(child->wait(), 0);
    }
    ::close(leaky);
}

TEST(Process, SetEnvReplacesTheInheritedValue) {
    ::setenv("VELQUIN_TEST_VAR", "inherited", 1);
    ::setenv("VELQUIN_TEST_KEEP", "kept", 1);
    // sort puts the lines in a set order so one string can be compared.
    auto r = sh("env | grep '^VELQUIN_TEST_' | sort");
    // Only the named variable is replaced; the rest of the environment is inherited.
    r.set_env = {{"VELQUIN_TEST_VAR", "replaced"}};
    auto run = p::run_captured(r);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->out, "VELQUIN_TEST_KEEP=kept\nVELQUIN_TEST_VAR=replaced\n");
}

TEST(Process, SearchPathFindsBareToolNames) {
    p::SpawnRequest r;
    r.program = "sh";
    // search_path lets a bare name with no folder be found and run.
    r.search_path = true;
    r.args = {"-c", "echo found"};
    auto run = p::run_captured(r);
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run->out, "found\n");
}

TEST(Process, TiedChildrenGetEmptyStdinTheirEnvironmentAndDefaultSignals) {
    ::setenv("VELQUIN_TEST_KEEP", "kept", 1);
    // The shell's own handlers and blocked signals must not reach the child.
    auto r =
        sh("cat; echo \"$VELQUIN_TEST_KEEP $VELQUIN_TEST_SET\"; "
           "grep -E '^Sig(Blk|Ign)' /proc/self/status",
           true);
    // With empty stdin, cat ends at once instead of waiting on the test's input.
    r.empty_stdin = true;
    r.set_env = {{"VELQUIN_TEST_SET", "set"}};
    ::signal(SIGHUP, SIG_IGN);
    // SIGHUP is ignored in this process only around the spawn; the child's SigIgn line must still
    // be all zeros.
    auto child = p::spawn(r);
    ::signal(SIGHUP, SIG_DFL);
    ASSERT_TRUE(child) << child.error();
    auto out = child->take_stdout();
    EXPECT_EQ(read_all(*out), "kept set\nSigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
    EXPECT_EQ(child->wait(), 0);
}

// The parent-death signal follows the thread that forked: a child started from a thread that
// ends at once must live on, and go only with the process that started it.
TEST(Process, TiedChildOutlivesItsStartingThreadButNotItsShell) {
    TempDir dir;
    // Trapping HUP, INT and TERM means those signals cannot end the sleeper.
    write_script(dir / "stubborn", "trap '' HUP INT TERM\nexec sleep 600");
    p::SpawnRequest r;
    // The spawner prints two process ids on its first line, read here as the one started from a
    // thread and the one started from the main thread.
    r.program = VELQUIN_TIED_SPAWNER;
    r.args = {(dir / "stubborn").string()};
    r.pipe_stdout = true;
    auto shell = p::spawn(r);
    ASSERT_TRUE(shell) << shell.error();
    auto out = shell->take_stdout();
    std::string line;
    std::array<char, 256> buffer;
    // Reads until a whole line has arrived; any non-Data chunk before that fails the test.
    while (line.find('\n') == std::string::npos) {
        const auto chunk = out->read(buffer);
        ASSERT_EQ(chunk.kind, Kind::Data) << line;
        line.append(buffer.data(), chunk.size);
    }
    long from_thread = 0, from_main = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%ld %ld", &from_thread, &from_main), 2) << line;
    // The state letter is two characters after the last ')' in /proc/<pid>/stat, searched from the
    // end since the command name may itself hold ')'; a zombie, or text with no ')', counts as not
    // running.
    auto running = [](long pid) {
        const std::string stat = velquin::test::read_file("/proc/" + std::to_string(pid) + "/stat");
        const auto close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
    };
    // Both live on even though one was started from a thread that has already ended.
    EXPECT_TRUE(running(from_thread));
    EXPECT_TRUE(running(from_main));

    // Ending the spawner must take both children with it.
    shell->terminate();
    shell->wait();
    // Their end is polled for up to ten seconds.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while ((running(from_thread) || running(from_main)) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(running(from_thread));
    EXPECT_FALSE(running(from_main));
    // Kills any that survived, so a failing run leaves no sleepers behind.
    for (long pid : {from_thread, from_main}) ::kill(static_cast<pid_t>(pid), SIGKILL);
}

TEST(Process, ExitWatchSeesTheEndWhoeverReapsIt) {
    // Ended by itself: the watch returns, and the child is then reaped at once.
    auto ended = p::spawn(sh("exit 4"));
    ASSERT_TRUE(ended);
    // watch_exit gives a separate watch whose wait returns once the child has ended.
    auto watch = ended->watch_exit();
    ASSERT_TRUE(watch) << watch.error();
    EXPECT_TRUE(watch->wait());
    // The watch does not reap the child, so try_wait still finds the exit code 4.
    EXPECT_EQ(ended->try_wait().value(), 4);
    auto late = ended->watch_exit();  // after the reap: returns at once
    ASSERT_TRUE(late);
    EXPECT_TRUE(late->wait());

    // Terminated and reaped by its owner on another thread while the watch waits.
    auto owned = p::spawn(sh("exec sleep 600"));
    ASSERT_TRUE(owned);
    auto watch_owned = owned->watch_exit();
    ASSERT_TRUE(watch_owned);
    // terminate and wait run on another thread while this one blocks in the watch.
    std::thread owner([&] {
        owned->terminate();
        owned->wait();
    });
    EXPECT_TRUE(watch_owned->wait());
    owner.join();
}

TEST(Process, RunCapturedDrainsBothLargeOutputsAndGivesEmptyStdin) {
    // A mebibyte on each output is more than a pipe holds, so both must be drained together or the
    // child blocks; cat then ends only because stdin is empty.
    auto run = p::run_captured(
        sh("head -c 1048576 /dev/zero; head -c 1048576 /dev/zero >&2; cat; exit 7"));
    ASSERT_TRUE(run);
    EXPECT_EQ(run->out.size(), 1048576u);
    EXPECT_EQ(run->err.size(), 1048576u);
    EXPECT_EQ(run->exit_code, 7);
}

TEST(Process, TerminateKillsAndWaitReaps) {
    auto child = p::spawn(sh("exec sleep 30"));
    ASSERT_TRUE(child);
    // While the child is still running, the query succeeds with no code.
    EXPECT_EQ(child->try_wait().value(), std::nullopt);
    EXPECT_TRUE(child->terminate());
    // -9 is the code of a child ended by terminate.
    EXPECT_EQ(child->wait(), -9);
    // Once reaped, the id may belong to someone else: nothing is signalled any more.
    EXPECT_FALSE(child->terminate());
    EXPECT_EQ(child->wait(), -9);
}

TEST(Process, TryWaitTellsRunningEndedAndAFailedQueryApart) {
    auto child = p::spawn(sh("exec sleep 30"));
    ASSERT_TRUE(child);
    const auto running = child->try_wait();
    ASSERT_TRUE(running) << running.error();
    EXPECT_EQ(*running, std::nullopt);
    child->terminate();
    std::optional<int> ended;
    // Polls up to 1000 times, 10 ms apart (about ten seconds), until an exit code appears.
    for (int i = 0; i < 1000 && !ended; ++i) {
        const auto state = child->try_wait();
        ASSERT_TRUE(state) << state.error();
        ended = *state;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(ended, -9);
    EXPECT_EQ(child->try_wait().value(), -9);  // asked again: the same answer

    // Reaped behind its back, the child can no longer be asked about.
    auto other = p::spawn(sh("exit 4"));
    ASSERT_TRUE(other);
    int status = 0;
    // Reaping the child directly leaves nothing for its own query to find, so try_wait fails with
    // ECHILD instead of giving a code.
    ASSERT_EQ(::waitpid(static_cast<pid_t>(other->id()), &status, 0), other->id());
    const auto failed = other->try_wait();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), p::system_error_text(ECHILD));
}

TEST(Process, RunCapturedKeepsAtMostTheLimitAndStopsTheChild) {
    // With a 64 KiB limit, the endless output is cut at exactly the limit and the child is killed,
    // hence -9.
    auto endless = p::run_captured(sh("exec cat /dev/zero"), 64 * 1024);
    ASSERT_TRUE(endless) << endless.error();
    EXPECT_TRUE(endless->cut_short);
    EXPECT_EQ(endless->out.size(), 64u * 1024);
    EXPECT_EQ(endless->exit_code, -9);

    // The limit applies to stderr as well.
    auto noisy = p::run_captured(sh("exec cat /dev/zero >&2"), 3);
    ASSERT_TRUE(noisy) << noisy.error();
    EXPECT_TRUE(noisy->cut_short);
    EXPECT_EQ(noisy->err.size(), 3u);

    // Output exactly as long as the limit is not cut short.
    auto within = p::run_captured(sh("printf abc"), 3);
    ASSERT_TRUE(within) << within.error();
    EXPECT_FALSE(within->cut_short);
    EXPECT_EQ(within->out, "abc");
    EXPECT_EQ(within->exit_code, 0);
}

TEST(Process, TerminateFromAnotherThreadEndsAWait) {
    auto child = p::spawn(sh("exec sleep 30"));
    ASSERT_TRUE(child);
    std::optional<int> code;
    // The waiter blocks in wait; the pause gives it time to get there before terminate runs.
    std::thread waiter([&] { code = child->wait(); });
    std::this_thread::sleep_for(100ms);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(child->terminate());  // must not wait for the waiter
    waiter.join();
    // Five seconds is far more than a prompt kill needs and far less than the 30-second sleep.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(code, -9);
}

TEST(Process, TerminateOfAnEndedChildIsHarmless) {
    auto child = p::spawn(sh("exit 0"));
    ASSERT_TRUE(child);
    // Reading to End and then pausing lets the child exit before terminate is called.
    auto out = child->take_stdout();
    read_all(*out);
    std::this_thread::sleep_for(50ms);
    child->terminate();
    // Terminating the ended child leaves its exit code at 0.
    EXPECT_EQ(child->wait(), 0);
}

TEST(Process, ReleasedChildrenAreReapedNotLeftAsZombies) {
    // Each child handle is dropped at once, without a wait.
    for (int i = 0; i < 5; ++i) {
        auto child = p::spawn(sh("exit 0"));
        ASSERT_TRUE(child);
    }
    // The test-end check waits for all five to be reaped.
}

TEST(Process, ReadWaitsForTheDeadlineWhenNothingArrives) {
    auto child = p::spawn(sh("exec sleep 30"));
    ASSERT_TRUE(child);
    auto out = child->take_stdout();
    std::array<char, 16> buffer;
    const auto start = std::chrono::steady_clock::now();
    // Nothing is written, so read returns TimedOut no earlier than the deadline.
    const auto chunk = out->read(buffer, start + 200ms);
    EXPECT_EQ(chunk.kind, Kind::TimedOut);
    EXPECT_GT(std::chrono::steady_clock::now(), start + 200ms);
    child->terminate();
    child->wait();
    // Once the child is gone, the pipe reports End.
    EXPECT_EQ(out->read(buffer, std::chrono::steady_clock::now() + 5s).kind, Kind::End);
}

TEST(Process, ReadWithDeadlineReturnsDataAsItArrives) {
    auto child = p::spawn(sh("echo hi; exec sleep 30"));
    ASSERT_TRUE(child);
    auto out = child->take_stdout();
    std::array<char, 16> buffer;
    // The 10-second deadline is far off; read must return the three bytes as soon as they arrive.
    const auto chunk = out->read(buffer, std::chrono::steady_clock::now() + 10s);
    ASSERT_EQ(chunk.kind, Kind::Data);
    // Only the bytes written are returned, not the full 16-byte buffer.
    EXPECT_EQ(std::string(buffer.data(), chunk.size), "hi\n");
    child->terminate();
    child->wait();
}
