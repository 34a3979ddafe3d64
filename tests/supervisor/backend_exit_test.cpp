// A backend that ends by itself after it was ready: reaped at once, logged, and reported;
// one that the shell stops is not reported.
#include "supervisor/backend_exit.h"

#include <gmock/gmock.h>
#include <signal.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "backend_fixture.h"

namespace sv = velquin::supervisor;
using namespace std::chrono_literals;
using velquin::test::BackendTest;
using velquin::test::LogTail;

namespace {

// What the watcher reports, in order, from its own thread.
struct Reports {
    std::mutex mutex;
    std::vector<std::string> errors;
    std::promise<void> first;

    std::function<void(const std::string&)> sink() {
        return [this](const std::string& error) {
            std::lock_guard lock(mutex);
            errors.push_back(error);
            if (errors.size() == 1) first.set_value();
        };
    }
    bool arrives() { return first.get_future().wait_for(30s) == std::future_status::ready; }
};

long held_backend_id() {
    std::lock_guard lock(sv::BACKEND_CHILD.mutex);
    return sv::BACKEND_CHILD.child ? sv::BACKEND_CHILD.child->id() : -1;
}

}  // namespace

TEST_F(BackendTest, BackendEndingByItselfIsReapedLoggedAndReported) {
    struct Case {
        const char* name;
        const char* script;
        bool killed_by_someone_else;
        const char* logged;
        const char* error;
    } cases[] = {
        {"killed", "echo 'Tomcat started on port 8080'; exec sleep 600", true,
         "backend exited by itself: signal 9", "后端进程提前退出"},
        {"crashed",
         "echo 'Tomcat started on port 8080'; echo 'java.lang.OutOfMemoryError: heap' >&2; "
         "sleep 0.3; exit 3",
         false, "backend exited by itself: exit code 3",
         "后端进程提前退出。后端异常：java.lang.OutOfMemoryError: heap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sv::clear_last_backend_error();
        launcher(c.script);
        ASSERT_TRUE(start());
        LogTail log;
        Reports reports;
        sv::watch_backend_exit(reports.sink());
        if (c.killed_by_someone_else) ::kill(static_cast<pid_t>(held_backend_id()), SIGKILL);
        ASSERT_TRUE(reports.arrives());
        EXPECT_EQ(reports.errors, std::vector<std::string>{c.error});
        EXPECT_THAT(log.lines(), testing::Contains(c.logged));
        EXPECT_FALSE(sv::backend_held());
        // Reaped by the watcher itself, not left a zombie until the window closes.
        EXPECT_TRUE(velquin::test::child_processes().empty());
    }
}

TEST_F(BackendTest, BackendStoppedByTheShellIsNotReported) {
    launcher("echo 'Tomcat started on port 8080'; exec sleep 600");
    ASSERT_TRUE(start());
    Reports reports;
    sv::watch_backend_exit(reports.sink());
    LogTail log;
    sv::kill_backend();  // a close, an exit, or a restore's stop

    // The next backend (as after a restore) ends by itself: only that one is reported.
    launcher("echo 'Tomcat started on port 8081'; exit 5");
    ASSERT_TRUE(start());
    sv::watch_backend_exit(reports.sink());
    ASSERT_TRUE(reports.arrives());
    EXPECT_EQ(reports.errors, std::vector<std::string>{"后端进程提前退出"});
    const auto lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "backend exited by itself: exit code 5"), 1);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.starts_with("backend exited"); }),
              1);
}

TEST_F(BackendTest, NothingHeldNothingWatched) {
    Reports reports;
    sv::watch_backend_exit(reports.sink());
    EXPECT_FALSE(sv::backend_held());
    EXPECT_TRUE(reports.errors.empty());
}

TEST(BackendEnd, Descriptions) {
    EXPECT_EQ(sv::describe_backend_end(3), "exit code 3");
    EXPECT_EQ(sv::describe_backend_end(0), "exit code 0");
    EXPECT_EQ(sv::describe_backend_end(-9), "signal 9");
    EXPECT_EQ(sv::describe_backend_end(std::nullopt), "status unknown");
}
