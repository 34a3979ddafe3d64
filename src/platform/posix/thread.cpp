/*
 * Runs a function on a new pthread with a chosen stack size and blocks until it ends. run_and_join
 * hands the thread a Job on its own stack, and run_job turns any exception into the Job's failure
 * text, which then comes back as an error.
 */
#include "platform/thread.h"

#include <pthread.h>

#include <exception>
#include <optional>
#include <string>

#include "platform/fs.h"

namespace velquin::platform {
namespace {

struct Job {
    std::function<void()> body;
    std::optional<std::string> failure;
};

void* run_job(void* arg) {
    auto* job = static_cast<Job*>(arg);
    try {
        job->body();
    } catch (const std::exception& e) {
        job->failure = e.what();
    } catch (...) {
        job->failure = "unknown exception";
    }
    return nullptr;
}

}  // namespace

Result<void> run_and_join(std::size_t stack_size, std::function<void()> body) {
    Job job{std::move(body), std::nullopt};
    pthread_attr_t attr;
    if (int rc = ::pthread_attr_init(&attr); rc != 0) return make_error(system_error_text(rc));
    int rc = ::pthread_attr_setstacksize(&attr, stack_size);
    pthread_t thread{};
    // If the stack size is refused, the thread is never created, but the attribute is still
    // destroyed before the error returns.
    if (rc == 0) rc = ::pthread_create(&thread, &attr, run_job, &job);
    ::pthread_attr_destroy(&attr);
    if (rc != 0) return make_error(system_error_text(rc));
    // The Job lives on this function's stack, so the join must finish before it goes out of scope.
    if (rc = ::pthread_join(thread, nullptr); rc != 0) return make_error(system_error_text(rc));
    if (job.failure) return make_error(std::move(*job.failure));
    return {};
}

}  // namespace velquin::platform
