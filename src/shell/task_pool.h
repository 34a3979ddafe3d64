#pragma once
// The async task pool: a task never waits behind a long-running one, because a new worker
// starts whenever every existing worker is busy. Idle workers end after a while.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace velquin::shell {

class TaskPool {
  public:
    explicit TaskPool(std::chrono::milliseconds idle_timeout = std::chrono::seconds(30));
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    void spawn(std::function<void()> task);

    std::size_t worker_count() const;

  private:
    struct Shared {
        mutable std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> tasks;
        std::size_t workers = 0;
        std::size_t idle = 0;
        std::chrono::milliseconds idle_timeout;
    };
    static void work(std::shared_ptr<Shared> shared);

    // Workers are detached and keep the shared part alive, so the pool may go away first.
    std::shared_ptr<Shared> shared_;
};

}  // namespace velquin::shell
