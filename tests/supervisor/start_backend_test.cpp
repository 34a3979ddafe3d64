/*
 * Exercises launch_backend and kill_backend with shell scripts in place of the bundled java,
 * checking how the start-up read loop picks its outcome from the launcher's output: a port line, a
 * failure line, an early exit, a time-out or the optional ready marker. Each test compares the
 * returned port or exact error text, the log lines, and whether the backend is still held in the
 * slot that kill_backend empties. Further tests cover the order in which resource folders are
 * searched, line-length limits, output after readiness, concurrent kills and path_to_string.
 */
#include <gmock/gmock.h>

#include <future>
#include <thread>

#include "backend_fixture.h"
#include "supervisor/backend_error.h"
#include "supervisor/line_reader.h"

namespace sv = velquin::supervisor;
using namespace std::chrono_literals;
using testing::Contains;
using testing::ElementsAre;
using testing::Not;
using velquin::test::BackendTest;
using velquin::test::LogTail;

namespace {

// Stays alive without printing anything; exec replaces the shell, so killing the backend's process
// ends the sleep itself.
constexpr const char* kWait = "exec sleep 30";

}  // namespace

// Every row of the failure table, each with a stand-in launcher printing what it needs.
TEST_F(BackendTest, FailureTable) {
    // Each row pairs a script with its exact error. stopped separates outcomes after which
    // launch_backend kills the backend itself (time-out, early exit, failure line) from the
    // port-parse and UTF-8 rows, where the process stays in the slot.
    struct Case {
        const char* name;
        std::string script;
        std::string error;
        bool stopped;  // kill_backend was run for it
    } cases[] = {
        {"prints nothing", kWait, "后端启动超时", true},
        {"lines but no port", "while :; do echo tick; sleep 0.05; done", "后端启动超时", true},
        {"stderr flood, stdout quiet", "while :; do echo flooding the log >&2; done",
         "后端启动超时", true},
        {"exits early", "echo starting; exit 1", "后端进程提前退出", true},
        {"failure line", "echo 'APPLICATION FAILED TO START'; exec sleep 30", "后端启动失败", true},
        {"run failed", "echo 'x Application run failed x'; exec sleep 30", "后端启动失败", true},
        {"bad port line", "echo 'Tomcat started on port (s): 8080'; exec sleep 30",
         "解析后端端口失败：Tomcat started on port (s): 8080", false},
        {"invalid UTF-8", "printf 'ok\\n\\377\\n'; exec sleep 30",
         "读取后端输出失败：stream did not contain valid UTF-8", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        launcher(c.script);
        LogTail log;
        // The 400 ms deadline bounds the three time-out rows; the other rows answer as soon as
        // their line or the exit arrives.
        const auto result = start(std::nullopt, {}, 400ms);
        // If the start succeeds unexpectedly, the port it returned is printed.
        ASSERT_FALSE(result) << *result;
        EXPECT_EQ(result.error(), c.error);
        EXPECT_EQ(sv::backend_held(), !c.stopped);
        if (c.stopped) {
            EXPECT_THAT(log.lines(), Contains("backend killed"));
        }
        // Empties the slot before the next row, including after the rows that left the backend
        // running.
        sv::kill_backend();
    }
}

// The checks run in order: the JRE first, then app.jar. A spawn is tried only when both exist, and
// a launcher that is not executable fails with the spawn's error text after the spawn line has
// been logged.
TEST_F(BackendTest, MissingFilesAndUnstartableLauncher) {
    LogTail log;
    auto r = start();
    EXPECT_EQ(r.error(), "未找到捆绑的 JRE（resources/jre/bin/java）");
    velquin::test::write_file(dir / "jre" / "bin" / "java", "not executable");
    EXPECT_EQ(start().error(), "未找到后端 app.jar（resources/app.jar）");
    EXPECT_TRUE(log.lines().empty());  // nothing is started, nothing is logged
    velquin::test::write_file(dir / "app.jar", "");
    EXPECT_EQ(start().error(), "启动后端失败：Permission denied");
    const auto java = sv::path_to_string(dir / "jre" / "bin" / "java");
    const auto jar = sv::path_to_string(dir / "app.jar");
    // The spawn line joins java, -jar, the jar and the extra arguments with spaces, so with no
    // extras it ends in a trailing space.
    EXPECT_THAT(log.lines(), ElementsAre("spawn: " + java + " -jar " + jar + " "));
    EXPECT_FALSE(sv::backend_held());
}

TEST_F(BackendTest, ArgumentsInOrderAndTheSpawnLine) {
    const auto args_file = dir / "args.txt";
    launcher("for a in \"$@\"; do echo \"$a\"; done > '" + args_file.string() +
             "'; echo 'Tomcat started on port 4242'; exec sleep 30");
    const auto java = sv::path_to_string(dir / "jre" / "bin" / "java");
    const auto jar = sv::path_to_string(dir / "app.jar");
    LogTail log;
    // The extra arguments go between the jar and the fixed server options; the one that holds a
    // space still arrives as a single argument.
    const auto port = start(std::nullopt, {"--orlap.data-dir=/d a", "--x=1"});
    ASSERT_TRUE(port) << port.error();
    EXPECT_EQ(*port, 4242);
    // The launcher receives -Dorlap.watch-parent=true before -jar and --server.port=0 last; port 0
    // leaves the choice of port to the backend, and the port line reports it.
    EXPECT_EQ(velquin::test::read_file(args_file),
              "-Dorlap.watch-parent=true\n-jar\n" + jar +
                  "\n--orlap.data-dir=/d a\n--x=1\n--server.address=127.0.0.1\n"
                  "--server.port=0\n");
    // The logged spawn line leaves out the watch-parent property and the server options that the
    // launcher actually receives.
    EXPECT_THAT(log.lines(),
                ElementsAre("spawn: " + java + " -jar " + jar + " --orlap.data-dir=/d a --x=1",
                            "[java] Tomcat started on port 4242", "backend ready on port 4242"));
    // A success leaves the backend running in the slot.
    EXPECT_TRUE(sv::backend_held());
}

TEST_F(BackendTest, CandidateOrder) {
    // Each folder's launcher names itself; the first that exists wins, a folder counts too.
    velquin::test::TempDir cwd;
    auto put = [](const std::filesystem::path& base, const char* name) {
        velquin::test::write_script(
            base / "jre" / "bin" / "java",
            std::string("echo 'Tomcat started on port ") + name + "'; exec sleep 30");
        velquin::test::write_file(base / "app.jar", "");
    };
    put(dir / "resources", "2");
    put(cwd / "resources", "3");
    // Each run kills the backend it started, so the next run finds the slot empty.
    auto run = [&] {
        sv::BackendStart start;
        start.resource_dir = dir.path();
        start.current_dir = cwd.path();
        auto r = sv::launch_backend(start);
        sv::kill_backend();
        return r;
    };
    // Both resources folders exist, and the one under resource_dir is chosen over the one under
    // the current directory.
    EXPECT_EQ(*run(), 2);
    std::filesystem::remove_all(dir / "resources");
    EXPECT_EQ(*run(), 3);
    put(dir.path(), "1");
    // A JRE placed directly in resource_dir comes before both resources folders.
    EXPECT_EQ(*run(), 1);
    // No third candidate when the current directory cannot be read.
    std::filesystem::remove_all(dir / "jre");
    sv::BackendStart start;
    start.resource_dir = dir.path();
    auto r = sv::launch_backend(start);
    // With dir/jre and dir/resources both removed, no remaining candidate holds a JRE, so the
    // first check fails.
    EXPECT_EQ(r.error(), "未找到捆绑的 JRE（resources/jre/bin/java）");
}

TEST_F(BackendTest, ReadyMarkerOrders) {
    // Without a marker, the first port line decides. With a marker, a port line must come first
    // and a later port line replaces it; a failure line before the marker ends the start with the
    // failure error, and an exit before the marker is an early exit.
    struct Case {
        const char* name;
        std::string printed;  // printf format
        std::optional<std::string> marker;
        std::string outcome;  // the port, or the error
    } cases[] = {
        {"no marker: port line wins over a failure line on it",
         "Tomcat started on port 8080 APPLICATION FAILED TO START\\n", std::nullopt, "8080"},
        {"port and marker on one line", "Tomcat started on port 8081 ORLAP_RESTORE_OK\\n",
         "ORLAP_RESTORE_OK", "8081"},
        {"marker before the port is only logged",
         "ORLAP_RESTORE_OK\\nTomcat started on port 8082\\nother\\nORLAP_RESTORE_OK\\n",
         "ORLAP_RESTORE_OK", "8082"},
        {"a later port line replaces the first",
         "Tomcat started on port 1\\nTomcat started on port 2\\nORLAP_RESTORE_OK\\n",
         "ORLAP_RESTORE_OK", "2"},
        {"failure after the port, before the marker",
         "Tomcat started on port 8083\\nApplication run failed\\nORLAP_RESTORE_OK\\n",
         "ORLAP_RESTORE_OK", "后端启动失败"},
        {"the marker is case-sensitive", "Tomcat started on port 8084\\norlap_restore_ok\\n",
         "ORLAP_RESTORE_OK", "后端进程提前退出"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No exec sleep follows the printf, so the launcher exits once its lines are out; a start
        // still waiting for the marker then ends as an early exit.
        launcher(std::string("printf '") + c.printed + "'");
        const auto r = start(c.marker);
        // Ports and errors are compared as text, so a single outcome column covers both kinds of
        // result.
        EXPECT_EQ(r ? std::to_string(*r) : r.error(), c.outcome);
        sv::kill_backend();
    }
}

TEST_F(BackendTest, RestoreLogLines) {
    launcher("printf 'Tomcat started on port 9000\\nORLAP_RESTORE_OK\\n'; exec sleep 30");
    LogTail log;
    // With a marker, the ready line is still logged when the port line arrives; the marker's own
    // output line is logged, and reaching the marker adds the restore line.
    ASSERT_TRUE(start("ORLAP_RESTORE_OK"));
    EXPECT_THAT(log.lines(),
                testing::IsSupersetOf({"backend ready on port 9000", "[java] ORLAP_RESTORE_OK",
                                       "restore complete, backend ready on port 9000"}));
}

TEST_F(BackendTest, LongLinesAndLineEndings) {
    // One megabyte of x without a newline is cut at kMaxLineBytes and the cut marker is appended.
    // The \r before a \n is dropped while any other \r is kept, so the bytes "end\r\r\n" are
    // logged as "end\r" and the port line still parses as 7000.
    launcher(
        "head -c 1048576 /dev/zero | tr '\\0' x; printf '\\r\\nend\\r\\r\\n'; "
        "printf 'Tomcat started on port 7000\\r\\n'; exec sleep 30");
    LogTail log;
    const auto port = start();
    ASSERT_TRUE(port) << port.error();
    EXPECT_EQ(*port, 7000);
    const auto lines = log.lines();
    // The cut line keeps exactly kMaxLineBytes bytes of x, followed by kLineCutMarker.
    EXPECT_THAT(lines, Contains("[java] " + std::string(sv::kMaxLineBytes, 'x') +
                                std::string(sv::kLineCutMarker)));
    EXPECT_THAT(lines, Contains("[java] end\r"));
}

TEST_F(BackendTest, AnEndlessLineIsBoundedAndTheDeadlineStillFires) {
    struct Case {
        const char* name;
        const char* script;
        const char* prefix;
    } cases[] = {
        {"standard output", "exec tr '\\0' x < /dev/zero", "[java] "},
        {"standard error", "tr '\\0' x < /dev/zero >&2", "[java-err] "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        launcher(c.script);
        LogTail log;
        // The start runs on its own thread, so a deadline that never fires fails the test after 30
        // s instead of hanging it.
        auto starting = std::async(std::launch::async, [&] { return start(std::nullopt, {}, 1s); });
        const bool answered = starting.wait_for(30s) == std::future_status::ready;
        // Killing the backend ends the read, which lets get() return even when the deadline did
        // not.
        if (!answered) sv::kill_backend();
        const auto result = starting.get();
        ASSERT_TRUE(answered) << "the deadline never fired";
        EXPECT_EQ(result.error(), "后端启动超时");
        // Every logged line, prefix included, is at most kMaxLineBytes plus the cut marker,
        // whether the endless line comes on standard output or standard error.
        for (const auto& line : log.lines()) {
            EXPECT_LE(line.size(),
                      std::string(c.prefix).size() + sv::kMaxLineBytes + sv::kLineCutMarker.size());
        }
    }
}

TEST_F(BackendTest, OutputAfterReadinessGoesOnToTheLog) {
    // sh does not ignore SIGPIPE: a write to a closed pipe would end it.
    const auto finished = dir / "finished";
    // The 0.3 s pause lets launch_backend return before the later lines, the invalid byte and the
    // last line are written. If nothing read the pipe after readiness, sh would block or be ended,
    // and the finished file would never appear.
    launcher(
        "echo 'Tomcat started on port 4321'; sleep 0.3; i=0; "
        "while [ $i -lt 1000 ]; do echo \"later $i\"; i=$((i+1)); done; printf '\\377\\n'; "
        "echo last; : > '" +
        finished.string() + "'; exec sleep 30");
    LogTail log;
    ASSERT_EQ(*start(), 4321);
    const auto until = std::chrono::steady_clock::now() + 20s;
    // Polls every 20 ms for up to 20 seconds.
    while (!std::filesystem::exists(finished) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(std::filesystem::exists(finished)) << "the backend did not get its lines out";
    // The backend is still running, so none of its writes ended it.
    EXPECT_TRUE(sv::backend_held());
    // Gives the reader time to log the final lines after the file appears.
    std::this_thread::sleep_for(200ms);
    const auto lines = log.lines();
    EXPECT_THAT(lines, Contains("[java] later 0"));
    EXPECT_THAT(lines, Contains("[java] later 999"));
    // After readiness, an invalid byte is logged as U+FFFD instead of ending the read with an
    // error, as it does during start-up.
    EXPECT_THAT(lines, Contains("[java] \uFFFD"));
    EXPECT_THAT(lines, Contains("[java] last"));
}

TEST_F(BackendTest, TheEarlyExitHintWaitsForTheErrorStream) {
    // Lines ahead of the error keep the watcher busy after the output has already ended.
    launcher(
        "yes 'starting one more part of the context' | head -n 1500 >&2; "
        "echo 'java.lang.IllegalStateException: port taken' >&2; exit 1");
    // The outcome depends on timing between the output reader and the error-stream watcher, so the
    // test repeats it; every run must still carry the exception hint.
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        // Cleared on every run, so the hint can only come from this run's error stream.
        sv::clear_last_backend_error();
        EXPECT_EQ(start().error(),
                  "后端进程提前退出。后端异常：java.lang.IllegalStateException: port taken");
    }
}

TEST_F(BackendTest, HintCarriesTheRememberedError) {
    // The first row sleeps 0.3 s between the stderr exception and the failure line, so the
    // exception is remembered before the outcome is decided. In the second row, the lock-conflict
    // message turns the hint into kLockConflictText alone, without the exception line.
    struct Case {
        const char* name;
        std::string script;
        std::string error;
    } cases[] = {
        {"failure line with an exception",
         "echo 'Caused by: java.lang.IllegalStateException: boom' >&2; sleep 0.3; "
         "echo 'APPLICATION FAILED TO START'; exec sleep 30",
         "后端启动失败。后端异常：Caused by: java.lang.IllegalStateException: boom"},
        {"early exit after a lock conflict",
         "echo 'Exception: x' >&2; echo 'Database may be already in use' >&2; sleep 0.3",
         "后端进程提前退出。" + std::string(sv::kLockConflictText)},
        {"time-out without anything remembered", kWait, "后端启动超时"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts with no remembered error; the 1 s deadline bounds the time-out row.
        sv::clear_last_backend_error();
        launcher(c.script);
        EXPECT_EQ(start(std::nullopt, {}, 1s).error(), c.error);
    }
}

TEST_F(BackendTest, KillDuringStartEndsTheReadWithEarlyExit) {
    launcher(kWait);
    LogTail log;
    std::thread killer([] {
        // Until the backend is in the slot, then a little longer so the read loop is waiting.
        while (!sv::backend_held()) std::this_thread::sleep_for(5ms);
        std::this_thread::sleep_for(100ms);
        sv::kill_backend();
    });
    const auto r = start();
    killer.join();
    // A kill while the read loop is waiting ends the start as an early exit, not as a time-out,
    // and leaves the slot empty.
    EXPECT_EQ(r.error(), "后端进程提前退出");
    EXPECT_THAT(log.lines(), testing::IsSupersetOf({"kill_backend called", "backend killed"}));
    EXPECT_FALSE(sv::backend_held());
}

TEST_F(BackendTest, KillBackendIsSafeTwiceAndConcurrently) {
    launcher("echo 'Tomcat started on port 1234'; exec sleep 30");
    ASSERT_TRUE(start());
    LogTail log;
    std::vector<std::thread> killers;
    // Four concurrent kills plus one more: every call logs "kill_backend called", but only one of
    // them finds the backend in the slot and logs "backend killed".
    for (int i = 0; i < 4; ++i) killers.emplace_back(sv::kill_backend);
    for (auto& t : killers) t.join();
    sv::kill_backend();
    const auto lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "kill_backend called"), 5);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "backend killed"), 1);
}

TEST_F(BackendTest, KillOfABackendThatAlreadyEnded) {
    // The launcher exits right after its port line, so the kill meets a process that has already
    // ended and still logs both lines.
    launcher("echo 'Tomcat started on port 1234'");
    ASSERT_TRUE(start());
    std::this_thread::sleep_for(100ms);
    LogTail log;
    sv::kill_backend();
    EXPECT_THAT(log.lines(), ElementsAre("kill_backend called", "backend killed"));
}

TEST_F(BackendTest, DisplacedBackendIsNotLeftRunning) {
    launcher("echo 'Tomcat started on port 1'; exec sleep 30");
    ASSERT_TRUE(start());
    launcher("echo 'Tomcat started on port 2'; exec sleep 30");
    ASSERT_EQ(*start(), 2);
    // The first backend was told to end when the second took its place; the test-end check
    // sees that it is gone.
}

TEST(PathToString, VerbatimPrefixAndInvalidUnicode) {
    // The rows expect the verbatim prefix to be removed, which leaves "UNC\server\share" for the
    // UNC form. A bare "\\?" stays as it is, and the invalid byte becomes the UTF-8 replacement
    // character.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"\\\\?\\C:\\Velquin", "C:\\Velquin"},
        {"\\\\?\\UNC\\server\\share", "UNC\\server\\share"},
        {"\\\\?", "\\\\?"},
        {"/opt/velquin/\xFF.jar", "/opt/velquin/\xEF\xBF\xBD.jar"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(sv::path_to_string(std::filesystem::path(c.in)), c.out);
}
