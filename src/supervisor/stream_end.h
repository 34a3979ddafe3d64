#pragma once
// Tells whether a reader has reached the end of its stream, for whoever must not act before.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace velquin::supervisor {

class StreamEnd {
  public:
    void reached() {
        {
            std::lock_guard lock(mutex_);
            reached_ = true;
        }
        changed_.notify_all();
    }
    // True once reached, false when `limit` passed first.
    bool wait_for(std::chrono::steady_clock::duration limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [this] { return reached_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false;
};

// How long a hint waits for the watcher to read the rest of an ended backend's error stream.
inline constexpr std::chrono::seconds kHintWait{2};

}  // namespace velquin::supervisor
