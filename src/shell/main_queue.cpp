/*
 * Holds jobs posted from any thread and runs them on the main thread in posting order. post calls
 * the wake hook once per batch, and run_scheduled clears that flag before draining, so a post
 * during a drain wakes again. stop halts running, and close also refuses posts and calls each
 * pending job with false.
 */
#include "shell/main_queue.h"

#include <utility>

namespace velquin::shell {

bool MainQueue::post(Job job) {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    jobs_.push_back(std::move(job));
    if (!scheduled_ && !stopped_) {
        scheduled_ = true;
        // One wake-up drains everything, which keeps the order of posting.
        if (wake_) wake_();
    }
    return true;
}

void MainQueue::run_scheduled() {
    {
        std::lock_guard lock(mutex_);
        scheduled_ = false;
    }
    drain();
}

void MainQueue::drain() {
    for (;;) {
        Job job;
        {
            std::lock_guard lock(mutex_);
            if (stopped_ || jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs outside the lock, so the job may itself post.
        job(true);
    }
}

void MainQueue::stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
}

void MainQueue::close() {
    std::deque<Job> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        stopped_ = true;
        dropped.swap(jobs_);
    }
    for (auto& job : dropped) job(false);
}

}  // namespace velquin::shell
