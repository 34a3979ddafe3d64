#include "supervisor/startup_core.h"

#include <gmock/gmock.h>

#include <latch>
#include <mutex>
#include <thread>

#include "log_tail.h"
#include "supervisor/backend.h"
#include "supervisor/backend_launch.h"
#include "supervisor/backend_slot.h"
#include "support.h"

namespace sv = velquin::supervisor;
using testing::ElementsAre;
using velquin::Result;
using velquin::test::LogTail;

namespace {

std::string repeat(std::string_view unit, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += unit;
    return s;
}

// Records the window operations a start-up sequence asks of the shell.
struct FakeShell {
    // Guards calls, because one test runs two sequences on two threads against the same FakeShell.
    std::mutex mutex;
    std::vector<std::string> calls;
    // window_exists answers from these two flags for the labels main and error; every other label
    // is reported as absent.
    bool main_exists = true;
    bool error_exists = false;
    // When set, build_window records the call and then fails with this text, adding nothing to
    // built.
    std::optional<std::string> build_fails;
    std::vector<velquin::shell::WindowBuild> built;

    void record(std::string call) {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
    }

    // Every callback captures this, so the FakeShell must outlive the StartupShell returned here.
    sv::StartupShell bind() {
        return sv::StartupShell{
            .resource_dir = [] { return Result<std::filesystem::path>("/opt/velquin"); },
            .window_exists =
                [this](std::string_view label) {
                    return label == "main" ? main_exists : label == "error" && error_exists;
                },
            .admit_backend =
                [this](std::uint16_t port) { record("admit " + std::to_string(port)); },
            .navigate =
                [this](std::string_view label, std::string url) {
                    record("navigate " + std::string(label) + " " + url);
                    return Result<void>();
                },
            .build_window = [this](velquin::shell::WindowBuild w) -> Result<void> {
                record("build " + w.label + " " + w.title);
                if (build_fails) return velquin::make_error(*build_fails);
                built.push_back(w);
                // A successful build makes the error window exist, so the focus that follows finds
                // it.
                error_exists = true;
                return {};
            },
            .focus_window =
                [this](std::string_view label) {
                    record("focus " + std::string(label));
                    return Result<void>();
                },
        };
    }
};

// Returns a StartBackend that ignores the resource path, the options and the marker, and gives
// back the fixed outcome.
sv::StartBackend gives(Result<std::uint16_t> outcome) {
    return [outcome](const std::filesystem::path&, const std::vector<std::string>&,
                     const std::optional<std::string>&) { return outcome; };
}

void run(FakeShell& shell, const sv::StartBackend& start) {
    // Each run takes a new ticket and passes empty options and no ready marker.
    sv::run_startup_sequence(sv::take_startup_ticket(), shell.bind(), start, {}, std::nullopt);
}

}  // namespace

TEST(Startup, PortNavigatesMain) {
    FakeShell shell;
    LogTail log;
    run(shell, gives(Result<std::uint16_t>(43210)));
    EXPECT_THAT(log.lines(), ElementsAre("navigate to http://127.0.0.1:43210/"));
    // The grant follows the backend's port before its page can call.
    EXPECT_THAT(shell.calls, ElementsAre("admit 43210", "navigate main http://127.0.0.1:43210/"));
    // With no main window, there is nothing to navigate, but the port is still admitted.
    shell.main_exists = false;
    shell.calls.clear();
    run(shell, gives(Result<std::uint16_t>(1)));
    EXPECT_THAT(shell.calls, ElementsAre("admit 1"));
}

TEST(Startup, ErrorOpensTheErrorWindowWithAShortTitle) {
    // The title detail keeps at most 80 characters: 100 three-byte characters become 80, and 81
    // ASCII letters become 80. Short and empty errors are kept whole, while the log line always
    // carries the full error.
    struct Case {
        std::string error, title_detail;
    } cases[] = {
        {repeat("启", 100), repeat("启", 80)},
        {std::string(81, 'a'), std::string(80, 'a')},
        {"后端启动超时", "后端启动超时"},
        {"", ""},
    };
    for (const auto& c : cases) {
        FakeShell shell;
        LogTail log;
        run(shell, gives(velquin::make_error(c.error)));
        EXPECT_THAT(log.lines(), ElementsAre("启动失败：" + c.error));
        EXPECT_THAT(shell.calls,
                    ElementsAre("build error Velquin启动失败：" + c.title_detail, "focus error"));
        ASSERT_EQ(shell.built.size(), 1u);
        const auto& w = shell.built[0];
        EXPECT_EQ(w.page, "error.html");
        EXPECT_EQ(w.width, 660);
        EXPECT_EQ(w.height, 480);
        EXPECT_FALSE(w.resizable);
        EXPECT_TRUE(w.center);
        EXPECT_TRUE(w.focus);
    }
}

TEST(Startup, SecondFailureFocusesTheOpenErrorWindow) {
    FakeShell shell;
    shell.error_exists = true;
    // The build fails as it would if an error window were already open; the failure is logged and
    // the existing window still gets focus.
    shell.build_fails = "a window labelled error already exists";
    LogTail log;
    run(shell, gives(velquin::make_error("后端进程提前退出")));
    EXPECT_THAT(log.lines(),
                ElementsAre("启动失败：后端进程提前退出",
                            "error window 创建失败：a window labelled error already exists"));
    EXPECT_THAT(shell.calls,
                ElementsAre("build error Velquin启动失败：后端进程提前退出", "focus error"));
    // Without any error window there is nothing to focus.
    shell.error_exists = false;
    shell.calls.clear();
    run(shell, gives(velquin::make_error("x")));
    EXPECT_THAT(shell.calls, ElementsAre("build error Velquin启动失败：x"));
}

TEST(Startup, DataDirOptionsTable) {
    using velquin::platform::EnvState;
    using velquin::platform::EnvValue;
    // Plain texts in the table: GCC 12 at -O3 warns wrongly on an array of strings in braces.
    struct Case {
        EnvState state;
        const char* value;
        const char* option;  // nullptr: none
    } cases[] = {
        {EnvState::Set, " \t/data/题库 dir\u3000\u00A0\n", "--orlap.data-dir=/data/题库 dir"},
        {EnvState::Set, "/plain", "--orlap.data-dir=/plain"},
        {EnvState::Set, " \u3000\u2029 ", nullptr},
        {EnvState::Set, "", nullptr},
        {EnvState::Unset, "", nullptr},
        {EnvState::NotUnicode, "/x", nullptr},
    };
    // Trimming removes ASCII and Unicode white space at both ends but keeps inner spaces. A value
    // that trims to nothing, an unset variable and a non-Unicode value produce neither an option
    // nor a log line.
    for (const auto& c : cases) {
        LogTail log;
        std::vector<std::string> options;
        if (c.option) options.emplace_back(c.option);
        EXPECT_EQ(sv::data_dir_options(EnvValue{c.state, c.value}), options) << c.value;
        std::vector<std::string> expected_log;
        // substr(17) drops the 17 characters of "--orlap.data-dir=", so the expected log line
        // carries the trimmed path.
        if (c.option) expected_log.push_back("ORLAP_DATA_DIR=" + options[0].substr(17));
        EXPECT_EQ(log.lines(), expected_log);
    }
}

TEST(Startup, OverlappingStartsRunOneAtATimeInTicketOrder) {
    // The first start blocks until released; the second, asked for meanwhile, must not begin
    // its backend before the first has reached its outcome.
    FakeShell shell;
    std::latch first_started(1), release_first(1);
    std::mutex order_mutex;
    std::vector<std::string> order;
    auto note = [&](std::string s) {
        std::lock_guard lock(order_mutex);
        order.push_back(std::move(s));
    };
    // Both tickets are taken before either thread starts, which fixes their order whichever thread
    // runs first.
    const auto first_ticket = sv::take_startup_ticket();
    const auto second_ticket = sv::take_startup_ticket();
    // The second sequence's thread starts first, so only the ticket order can hold it back.
    std::thread second([&] {
        sv::run_startup_sequence(
            second_ticket, shell.bind(),
            [&](auto&, auto&, auto&) -> Result<std::uint16_t> {
                // The first outcome (error window built and focused) is complete by now.
                std::size_t calls_so_far = 0;
                {
                    std::lock_guard lock(shell.mutex);
                    calls_so_far = shell.calls.size();
                }
                note("second start after " + std::to_string(calls_so_far) + " calls");
                return 2;
            },
            {}, std::nullopt);
    });
    std::thread first([&] {
        sv::run_startup_sequence(
            first_ticket, shell.bind(),
            [&](auto&, auto&, auto&) -> Result<std::uint16_t> {
                note("first start");
                first_started.count_down();
                release_first.wait();
                return velquin::make_error("后端进程提前退出");
            },
            {}, std::nullopt);
    });
    first_started.wait();
    // The pause gives the second sequence time to start early if its ticket did not make it wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    release_first.count_down();
    first.join();
    second.join();
    // The two calls seen before the second start are the first outcome's build and focus of the
    // error window.
    EXPECT_THAT(order, ElementsAre("first start", "second start after 2 calls"));
    EXPECT_THAT(shell.calls,
                ElementsAre("build error Velquin启动失败：后端进程提前退出", "focus error",
                            "admit 2", "navigate main http://127.0.0.1:2/"));
}

TEST(Startup, BackendLeftInTheSlotIsStoppedBeforeTheNextStart) {
    velquin::platform::SpawnRequest r;
    r.program = "/bin/sleep";
    r.args = {"30"};
    auto child = velquin::platform::spawn(r);
    ASSERT_TRUE(child);
    {
        // Puts a real sleep process into the backend slot directly, as an earlier start would have
        // left it.
        std::lock_guard lock(sv::BACKEND_CHILD.mutex);
        sv::BACKEND_CHILD.child = std::move(child).value();
    }
    FakeShell shell;
    LogTail log;
    bool held_at_start = true;
    run(shell, [&](auto&, auto&, auto&) -> Result<std::uint16_t> {
        held_at_start = sv::backend_held();
        return 5;
    });
    // The sequence kills the held backend before it calls the start function, as both kill lines
    // precede the navigation in the log.
    EXPECT_FALSE(held_at_start);
    EXPECT_THAT(log.lines(), ElementsAre("kill_backend called", "backend killed",
                                         "navigate to http://127.0.0.1:5/"));
}

TEST(Startup, ABackendLeftBehindAFailedStartIsReapedWhenItEnds) {
    velquin::test::TempDir dir;
    velquin::test::write_script(dir / "jre" / "bin" / "java",
                                "echo 'Tomcat started on port (s): 8080'; sleep 0.3; exit 4");
    velquin::test::write_file(dir / "app.jar", "");
    FakeShell shell;
    run(shell, [&](auto&, auto&, auto&) {
        sv::BackendStart start;
        start.resource_dir = dir.path();
        return sv::launch_backend(start);
    });
    ASSERT_EQ(shell.built.size(), 1u);  // the error window is open
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits up to 10 seconds, polling every 10 ms, for the slot to empty after the process exits.
    while (sv::backend_held() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(sv::backend_held());
    // Gone from the process table, not a zombie until the window closes.
    EXPECT_TRUE(velquin::test::child_processes().empty());
    // Kills anything still held in case the wait ran out.
    sv::kill_backend();
}
