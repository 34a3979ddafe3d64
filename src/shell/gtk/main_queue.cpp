/*
 * Jobs posted from any thread run on the GLib main loop in posting order, through at most one
 * pending idle source. stop() halts draining but keeps queued jobs and still accepts posts;
 * close() refuses further posts and calls each queued job with false instead of running it.
 */
#include "shell/gtk/main_queue.h"

#include <glib.h>

#include <utility>

namespace velquin::shell {

// Returns false once closed, and the job is then never called. After stop() the job is queued, but
// no idle source is scheduled for it.
bool MainQueue::post(Job job) {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    jobs_.push_back(std::move(job));
    if (!scheduled_ && !stopped_) {
        scheduled_ = true;
        // One idle source drains everything, which keeps the order of posting.
        g_idle_add_full(G_PRIORITY_DEFAULT, &MainQueue::on_idle, this, nullptr);
    }
    return true;
}

int MainQueue::on_idle(void* self) {
    auto* queue = static_cast<MainQueue*>(self);
    {
        std::lock_guard lock(queue->mutex_);
        // Cleared before draining, so a job posted while jobs run schedules a fresh source.
        queue->scheduled_ = false;
    }
    queue->drain();
    return G_SOURCE_REMOVE;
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
        // Run outside the lock, so a job may post further jobs without deadlocking on the mutex.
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
    // Called after the lock is released, so these callbacks may call post(), which returns false.
    for (auto& job : dropped) job(false);
}

}  // namespace velquin::shell
