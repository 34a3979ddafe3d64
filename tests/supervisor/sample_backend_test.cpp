// start_backend against the real sample backend on the real JVM, laid out as the shell finds it.
#include <gmock/gmock.h>
#include <signal.h>
#include <stdlib.h>

#include <thread>

#include "backend_fixture.h"
#include "supervisor/backend_error.h"

namespace sv = velquin::supervisor;
namespace p = velquin::platform;
using namespace std::chrono_literals;
using velquin::test::LogTail;
using velquin::test::TempDir;

namespace {

// The build folder holds resources/jre/bin/java and resources/app.jar, which is the layout the
// test passes to launch_backend as resource_dir.
const std::filesystem::path kBuildDir = VELQUIN_BUILD_DIR;

class SampleBackend : public testing::Test {
  protected:
    // Cleared before each test so that an error remembered from an earlier start is not appended
    // to this test's expected error text.
    void SetUp() override { sv::clear_last_backend_error(); }
    void TearDown() override {
        // Stops any backend still in the slot and unsets both sample switches, so the next test
        // starts with neither.
        sv::kill_backend();
        ::unsetenv("VELQUIN_SAMPLE_REPORT");
        ::unsetenv("VELQUIN_SAMPLE_FAIL");
    }

    // Starts the real sample through launch_backend, passing the extra arguments and the optional
    // ready marker, and returns the port or the error text.
    velquin::Result<std::uint16_t> start(std::vector<std::string> extra = {},
                                         std::optional<std::string> marker = std::nullopt) {
        sv::BackendStart s;
        s.resource_dir = kBuildDir;
        s.extra_args = std::move(extra);
        s.ready_marker = std::move(marker);
        // Sixty seconds allows for a JVM start; if neither the port line nor the marker has
        // appeared by then, launch_backend returns an error.
        s.deadline = 60s;
        return sv::launch_backend(s);
    }
};

// Runs curl with a 10-second cap and returns its standard output. A spawn failure comes back as
// prefixed text, so an assertion prints that text instead of matching against empty output.
std::string curl(std::vector<std::string> args) {
    p::SpawnRequest r;
    r.program = "curl";
    r.search_path = true;
    r.args = {"-s", "--max-time", "10"};
    r.args.insert(r.args.end(), args.begin(), args.end());
    auto run = p::run_captured(r);
    return run ? run->out : "curl failed: " + run.error();
}

}  // namespace

TEST_F(SampleBackend, ServesItsPageAndReports) {
    TempDir dir;
    const auto report = dir / "report.txt";
    ::setenv("VELQUIN_SAMPLE_REPORT", report.c_str(), 1);
    // The mark is taken before the start, so the sample's own "[java]" lines fall inside the tail.
    LogTail log;
    const auto port = start({"--orlap.data-dir=" + dir.path().string()});
    ASSERT_TRUE(port) << port.error();
    const std::string base = "http://127.0.0.1:" + std::to_string(*port);
    EXPECT_THAT(curl({base + "/"}), testing::HasSubstr("Velquin sample backend"));
    EXPECT_THAT(curl({base + "/bridge.js"}), testing::HasSubstr("velquinSample"));
    // The body is sent as raw bytes. The report file must then hold it unchanged plus a newline,
    // which shows that the UTF-8 text survives the round trip.
    curl({"-X", "POST", "--data-binary", "{\"a\":\"中文\"}", base + "/report"});
    EXPECT_EQ(velquin::test::read_file(report), "{\"a\":\"中文\"}\n");
    EXPECT_THAT(log.lines(), testing::Contains("[java] Starting SampleBackend with data dir " +
                                               dir.path().string()));
}

TEST_F(SampleBackend, RestorePrintsTheMarkerAfterThePort) {
    LogTail log;
    // With a marker, launch_backend keeps reading past the port line until the marker is printed,
    // and then logs the restore line with that port.
    const auto port = start({"--orlap.restore-stage=/tmp/data/restore/staged"}, "ORLAP_RESTORE_OK");
    ASSERT_TRUE(port) << port.error();
    EXPECT_THAT(log.lines(), testing::Contains("restore complete, backend ready on port " +
                                               std::to_string(*port)));
}

TEST_F(SampleBackend, FailedStartCarriesTheLockConflictHint) {
    ::setenv("VELQUIN_SAMPLE_FAIL",
             "org.h2.jdbc.JdbcSQLNonTransientConnectionException: Database may be already in use",
             1);
    const auto port = start();
    ASSERT_FALSE(port);
    // The failure text gains kLockConflictText because the failure message injected through
    // VELQUIN_SAMPLE_FAIL contains "Database may be already in use".
    EXPECT_EQ(port.error(), "后端启动失败。" + std::string(sv::kLockConflictText));
    // A failed start leaves no process in the slot.
    EXPECT_FALSE(sv::backend_held());
}

TEST_F(SampleBackend, EndsWhenItsParentEnds) {
    // A parent that starts the backend, waits for its port line and leaves.
    TempDir dir;
    const auto out = dir / "out.txt";
    p::SpawnRequest r;
    r.program = "/bin/sh";
    // The script starts java in the background with watch-parent on and prints its pid. It then
    // exits as soon as the output file shows the Tomcat line, or after 300 polls 0.1 s apart,
    // which leaves the JVM without its parent.
    r.args = {"-c",
              "\"$0\" -Dorlap.watch-parent=true -jar \"$1\" --server.address=127.0.0.1 "
              "--server.port=0 >\"$2\" 2>&1 & echo $!; "
              "for i in $(seq 300); do grep -q 'Tomcat started' \"$2\" && exit 0; sleep 0.1; done",
              (kBuildDir / "resources" / "jre" / "bin" / "java").string(),
              (kBuildDir / "resources" / "app.jar").string(), out.string()};
    auto run = p::run_captured(r);
    ASSERT_TRUE(run);
    // The only thing the script writes to its own output is the background pid printed by echo $!.
    const long pid = std::stol(run->out);
    ASSERT_THAT(velquin::test::read_file(out), testing::HasSubstr("Tomcat started on port"));
    bool gone = false;
    // kill with signal 0 only probes for the process and fails once it no longer exists; the loop
    // polls up to 100 times at 100 ms, 10 seconds in all.
    for (int i = 0; i < 100 && !gone; ++i) {
        gone = ::kill(static_cast<pid_t>(pid), 0) != 0;
        if (!gone) std::this_thread::sleep_for(100ms);
    }
    // A JVM that is still alive is killed here, so that a failing run does not leave it behind.
    if (!gone) ::kill(static_cast<pid_t>(pid), SIGKILL);
    EXPECT_TRUE(gone);
}
