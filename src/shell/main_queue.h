#pragma once
// Jobs for the main thread, carried out by the host's event loop in the order they were posted.
#include <deque>
#include <functional>
#include <mutex>

namespace velquin::shell {

class MainQueue {
  public:
    // Called with true when it runs on the main thread, with false when it is dropped because
    // the loop has ended (so that a waiting caller can be released).
    using Job = std::function<void(bool run)>;
    // Asks the event loop to call run_scheduled() on the main thread soon; called from any
    // thread, once per batch of posts.
    using Wake = std::function<void()>;

    void set_wake(Wake wake) { wake_ = std::move(wake); }

    // False when the queue is closed: the job was not taken.
    bool post(Job job);
    // Main thread: runs the jobs posted so far, oldest first.
    void drain();
    // Main thread: what the wake-up asked for.
    void run_scheduled();
    // Main thread: stops carrying out jobs (the loop is ending); later jobs are dropped.
    void stop();
    // Main thread: refuses new jobs and drops the pending ones.
    void close();

  private:
    Wake wake_;
    std::mutex mutex_;
    std::deque<Job> jobs_;
    bool scheduled_ = false;
    bool stopped_ = false;
    bool closed_ = false;
};

}  // namespace velquin::shell
