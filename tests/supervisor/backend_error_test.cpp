/*
 * Checks how backend standard-error lines become the process-wide last-error text. A lock-conflict
 * line stores the fixed lock text. Other lines containing "error" or "exception" in any case store
 * the line behind a prefix. The first generic error is kept, and a lock conflict replaces it but
 * is never replaced by one. Also checks the length cut, the hint added to a shell message, and the
 * stderr watcher. Each test clears the shared text before and after, since it outlives the test.
 */
#include "supervisor/backend_error.h"

#include <gmock/gmock.h>

#include <thread>

#include "log_tail.h"
#include "supervisor/backend.h"
#include "support.h"

namespace sv = velquin::supervisor;
using namespace std::chrono_literals;

namespace {

// Reads under the shared record's own mutex, the same lock the writers use.
std::string last_error() {
    std::lock_guard lock(sv::LAST_BACKEND_ERROR.mutex);
    return sv::LAST_BACKEND_ERROR.text;
}

std::string repeat(std::string_view unit, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += unit;
    return s;
}

}  // namespace

TEST(BackendError, LinesInOrderTable) {
    const std::string lock(sv::kLockConflictText);
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string stored;
    } cases[] = {
        {"plain lines", {"Started in 3 s", "INFO ok"}, ""},
        {"capital ERROR", {"ERROR boom"}, "后端异常：ERROR boom"},
        {"inside a longer word", {"no errors here"}, "后端异常：no errors here"},
        {"mixed case exception", {"java.io.IOException: x"}, "后端异常：java.io.IOException: x"},
        {"address in use, any case", {"Address Already In Use"}, lock},
        {"locked file", {"file is locked by another process"}, lock},
        {"exception that is a lock conflict", {"SQLException: locked by another process"}, lock},
        {"lock conflict replaces a generic error", {"Error one", "already in use"}, lock},
        {"generic error does not replace a lock conflict", {"already in use", "Error two"}, lock},
        {"the first generic error stays", {"Error one", "Error two"}, "后端异常：Error one"},
        {"non-ASCII upper case", {"ОШИБКА ERROR"}, "后端异常：ОШИБКА ERROR"},
        {"lock text in capitals", {"DATABASE MAY BE ALREADY IN USE"}, lock},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sv::clear_last_backend_error();
        for (const auto& line : c.lines) sv::remember_backend_error(line);
        EXPECT_EQ(last_error(), c.stored);
    }
    sv::clear_last_backend_error();
}

// The cut counts characters, not bytes: "Error " is 6 plus 154 three-byte characters, making 160.
// Clearing then lets a new, shorter error be stored.
TEST(BackendError, KeepsTheFirst160Characters) {
    sv::clear_last_backend_error();
    const std::string line = "Error " + repeat("错", 294);  // 300 characters
    sv::remember_backend_error(line);
    EXPECT_EQ(last_error(), "后端异常：Error " + repeat("错", 154));
    sv::clear_last_backend_error();
    sv::remember_backend_error("error 1234");
    EXPECT_EQ(last_error(), "后端异常：error 1234");
    sv::clear_last_backend_error();
}

// With nothing stored, the message comes back unchanged; otherwise the stored text is appended
// after a full stop.
TEST(BackendError, HintTexts) {
    sv::clear_last_backend_error();
    EXPECT_EQ(sv::with_backend_hint("后端启动超时"), "后端启动超时");
    sv::remember_backend_error("Exception x");
    EXPECT_EQ(sv::with_backend_hint("后端启动超时"), "后端启动超时。后端异常：Exception x");
    sv::clear_last_backend_error();
}

TEST(BackendError, WatcherLogsLinesAndStopsAtInvalidUtf8) {
    sv::clear_last_backend_error();
    namespace p = velquin::platform;
    p::SpawnRequest r;
    r.program = "/bin/sh";
    // The child writes a CRLF line, a line holding the invalid byte \377, then a lock-conflict
    // line, all to stderr.
    r.args = {"-c", "printf 'first line\\r\\nbad \\377\\nDatabase may be already in use\\n' >&2"};
    r.pipe_stderr = true;
    auto child = p::spawn(r);
    ASSERT_TRUE(child);
    velquin::test::LogTail log;
    sv::watch_backend_stderr(std::move(*child->take_stderr()));
    child->wait();
    // The carriage return is stripped and the line is logged with a prefix. The invalid line ends
    // the watch, so neither it nor anything after it is logged.
    EXPECT_THAT(log.lines(), testing::ElementsAre("[java-err] first line"));
    EXPECT_EQ(last_error(), "");  // the lock line after the bad one is never seen
}
