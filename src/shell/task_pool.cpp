#include "shell/task_pool.h"

#include <thread>
#include <utility>

namespace velquin::shell {

TaskPool::TaskPool(std::chrono::milliseconds idle_timeout) : shared_(std::make_shared<Shared>()) {
    shared_->idle_timeout = idle_timeout;
}

void TaskPool::spawn(std::function<void()> task) {
    bool start_worker = false;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->tasks.push_back(std::move(task));
        // Queued tasks not yet claimed by an idle worker each need a worker of their own.
        if (shared_->tasks.size() > shared_->idle) {
            ++shared_->workers;
            start_worker = true;
        }
    }
    if (start_worker) {
        std::thread(work, shared_).detach();
    } else {
        shared_->wake.notify_one();
    }
}

std::size_t TaskPool::worker_count() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->workers;
}

void TaskPool::work(std::shared_ptr<Shared> shared) {
    std::unique_lock lock(shared->mutex);
    for (;;) {
        if (shared->tasks.empty()) {
            ++shared->idle;
            bool woke = shared->wake.wait_for(lock, shared->idle_timeout,
                                              [&] { return !shared->tasks.empty(); });
            --shared->idle;
            if (!woke) {
                --shared->workers;
                return;
            }
        }
        auto task = std::move(shared->tasks.front());
        shared->tasks.pop_front();
        lock.unlock();
        try {
            task();
        } catch (...) {
            // A failing task must not take the worker, or the process, with it.
        }
        lock.lock();
    }
}

}  // namespace velquin::shell
