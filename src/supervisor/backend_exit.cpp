/*
 * Reports a backend that ends without the shell stopping it. watch_backend_exit reads the exit
 * watch, the launch number and the stderr end from BACKEND_CHILD under its mutex, then waits on a
 * detached thread. The launch number shows whether the child that ended is still the one held.
 * Only then is it taken out, reaped and reported through `ended`, after a bounded wait for stderr
 * so the hint can include the last error.
 */
#include "supervisor/backend_exit.h"

#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "log/log.h"
#include "supervisor/backend_error.h"
#include "supervisor/backend_slot.h"

namespace velquin::supervisor {

std::string describe_backend_end(std::optional<int> exit_code) {
    if (!exit_code) return "status unknown";
    // Negative codes read as signals: -9 becomes "signal 9".
    if (*exit_code < 0) return "signal " + std::to_string(-*exit_code);
    return "exit code " + std::to_string(*exit_code);
}

void watch_backend_exit(std::function<void(const std::string& error)> ended) {
    std::optional<platform::ExitWatch> watch;
    std::uint64_t launch = 0;
    std::shared_ptr<StreamEnd> err_end;
    std::string failure;
    {
        std::lock_guard lock(BACKEND_CHILD.mutex);
        if (!BACKEND_CHILD.child) return;
        auto made = BACKEND_CHILD.child->watch_exit();
        if (made)
            watch = std::move(made).value();
        else
            failure = made.error();
        launch = BACKEND_CHILD.launch;
        err_end = BACKEND_CHILD.stderr_end;
    }
    if (!watch) {
        log::log_line("cannot watch the backend's end: " + failure);
        return;
    }
    auto body = [watch = std::move(*watch), launch, err_end = std::move(err_end),
                 ended = std::move(ended)]() mutable {
        if (!watch.wait()) return;
        {
            std::lock_guard lock(BACKEND_CHILD.mutex);
            // Stopped by the shell, or another backend in its place: not ours to report.
            if (BACKEND_CHILD.launch != launch || !BACKEND_CHILD.child) return;
            // Taking the child out under the lock leaves kill_backend nothing to stop later.
            std::optional<platform::Child> child = std::exchange(BACKEND_CHILD.child, std::nullopt);
            const auto code = child->wait();  // it has ended: this reaps it at once
            log::log_line("backend exited by itself: " + describe_backend_end(code));
        }
        // Waits at most kHintWait for the stderr watcher to finish, so a final error line can
        // reach LAST_BACKEND_ERROR before the hint is read.
        if (err_end) err_end->wait_for(kHintWait);
        ended(with_backend_hint("后端进程提前退出"));
    };
    try {
        // When no thread can be started, the failure is only logged and nothing watches this
        // backend.
        std::thread(std::move(body)).detach();
    } catch (const std::system_error& e) {
        log::log_line(std::string("cannot watch the backend's end: ") + e.what());
    }
}

}  // namespace velquin::supervisor
