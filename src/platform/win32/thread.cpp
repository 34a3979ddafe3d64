/*
 * Runs a function on a new thread with a chosen stack reservation and blocks until the thread
 * ends. An exception the function throws becomes an error result.
 */
#include "platform/thread.h"

#include <windows.h>

#include <exception>
#include <optional>
#include <string>

#include "platform/fs.h"
#include "platform/win32/handle.h"

namespace velquin::platform {
namespace {

struct Job {
    std::function<void()> body;
    std::optional<std::string> failure;
};

// Every exception is caught so that none leaves the thread routine. Its message goes into the Job
// on the caller's stack, which outlives the thread because run_and_join waits for it.
DWORD WINAPI run_job(void* arg) {
    auto* job = static_cast<Job*>(arg);
    try {
        job->body();
    } catch (const std::exception& e) {
        job->failure = e.what();
    } catch (...) {
        job->failure = "unknown exception";
    }
    return 0;
}

}  // namespace

Result<void> run_and_join(std::size_t stack_size, std::function<void()> body) {
    Job job{std::move(body), std::nullopt};
    // The size is the stack's reservation, as a thread's stack size means elsewhere.
    win32::Handle thread(CreateThread(nullptr, stack_size, run_job, &job,
                                      STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!thread) return make_error(system_error_text(static_cast<int>(GetLastError())));
    if (WaitForSingleObject(thread.get(), INFINITE) != WAIT_OBJECT_0)
        return make_error(system_error_text(static_cast<int>(GetLastError())));
    // A failure on the thread is reported only after the wait, so job.failure is no longer written
    // to.
    if (job.failure) return make_error(std::move(*job.failure));
    return {};
}

}  // namespace velquin::platform
