// A backend that ends by itself after it was ready: reaped at once, logged, and reported;
// one that the shell stops is not reported.
#include "supervisor/backend_exit.h"

#include <gmock/gmock.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "backend_fixture.h"

namespace sv = velquin::supervisor;
using namespace std::chrono_literals;
using velquin::test::BackendTest;
using velquin::test::LogTail;

namespace {

// What the watcher reports, in order, from its own thread. Shared with the watcher, which may
// still be finishing its report when the test has seen it.
struct Reports {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> errors;

    static std::function<void(const std::string&)> sink(std::shared_ptr<Reports> reports) {
        return [reports](const std::string& error) {
            std::lock_guard lock(reports->mutex);
            reports->errors.push_back(error);
            reports->changed.notify_all();
        };
    }
    bool arrives() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 30s, [&] { return !errors.empty(); });
    }
    std::vector<std::string> seen() {
        std::lock_guard lock(mutex);
        return errors;
    }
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
        auto reports = std::make_shared<Reports>();
        sv::watch_backend_exit(Reports::sink(reports));
        if (c.killed_by_someone_else) ::kill(static_cast<pid_t>(held_backend_id()), SIGKILL);
        ASSERT_TRUE(reports->arrives());
        EXPECT_EQ(reports->seen(), std::vector<std::string>{c.error});
        EXPECT_THAT(log.lines(), testing::Contains(c.logged));
        EXPECT_FALSE(sv::backend_held());
        // Reaped by the watcher itself, not left a zombie until the window closes.
        EXPECT_TRUE(velquin::test::child_processes().empty());
    }
}

TEST_F(BackendTest, BackendStoppedByTheShellIsNotReported) {
    launcher("echo 'Tomcat started on port 8080'; exec sleep 600");
    ASSERT_TRUE(start());
    auto reports = std::make_shared<Reports>();
    sv::watch_backend_exit(Reports::sink(reports));
    LogTail log;
    sv::kill_backend();  // a close, an exit, or a restore's stop

    // The next backend (as after a restore) ends by itself: only that one is reported.
    launcher("echo 'Tomcat started on port 8081'; exit 5");
    ASSERT_TRUE(start());
    sv::watch_backend_exit(Reports::sink(reports));
    ASSERT_TRUE(reports->arrives());
    EXPECT_EQ(reports->seen(), std::vector<std::string>{"后端进程提前退出"});
    const auto lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "backend exited by itself: exit code 5"), 1);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.starts_with("backend exited"); }),
              1);
}

TEST_F(BackendTest, NothingHeldNothingWatched) {
    auto reports = std::make_shared<Reports>();
    sv::watch_backend_exit(Reports::sink(reports));
    EXPECT_FALSE(sv::backend_held());
    EXPECT_TRUE(reports->seen().empty());
}

TEST(BackendEnd, Descriptions) {
    EXPECT_EQ(sv::describe_backend_end(3), "exit code 3");
    EXPECT_EQ(sv::describe_backend_end(0), "exit code 0");
    EXPECT_EQ(sv::describe_backend_end(-9), "signal 9");
    EXPECT_EQ(sv::describe_backend_end(std::nullopt), "status unknown");
}
