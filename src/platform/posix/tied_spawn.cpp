#include "platform/posix/tied_spawn.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace velquin::platform::posix {
namespace {

// In the forked child: only async-signal-safe calls until exec.
[[noreturn]] void report_and_exit(int report_fd, int code) {
    while (::write(report_fd, &code, sizeof code) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

[[noreturn]] void exec_child(const TiedSpawn& r, pid_t shell, int report_fd, int max_fd) {
    auto fail = [report_fd](int code) { report_and_exit(report_fd, code); };
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail(errno);
    // The shell may have ended before the signal was asked for; then it will never come.
    if (::getppid() != shell) ::_exit(127);

    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);

    const int sources[3] = {r.stdin_fd, r.stdout_fd, r.stderr_fd};
    for (int target = 0; target < 3; ++target) {
        const int source = sources[target];
        if (source < 0) continue;
        if (source == target) {
            if (::fcntl(target, F_SETFD, 0) != 0) fail(errno);
        } else if (::dup2(source, target) < 0) {
            fail(errno);
        }
    }
    // Descriptors that libraries opened without close-on-exec must not reach the child.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = 3; fd < max_fd; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (r.search_path)
        ::execvpe(r.program, r.argv, r.envp);
    else
        ::execve(r.program, r.argv, r.envp);
    report_and_exit(report_fd, errno);
}

int fork_tied(pid_t& pid, const TiedSpawn& r) noexcept {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return errno;
    const pid_t shell = ::getpid();
    const long open_max = ::sysconf(_SC_OPEN_MAX);
    const int max_fd = open_max > 0 && open_max < (1 << 20) ? static_cast<int>(open_max) : 65536;
    const pid_t child = ::fork();
    if (child == 0) exec_child(r, shell, report[1], max_fd);
    const int fork_error = errno;
    ::close(report[1]);
    if (child < 0) {
        ::close(report[0]);
        return fork_error;
    }
    int code = 0;
    ssize_t n;
    while ((n = ::read(report[0], &code, sizeof code)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof code)) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return code;
    }
    pid = child;
    return 0;
}

// The parent-death signal follows the thread that forked, not the process: every tied child
// is forked by this one thread, which lives until the process ends.
class Forker {
  public:
    int run(pid_t& pid, const TiedSpawn& request) noexcept {
        std::unique_lock lock(mutex_);
        if (!started_) {
            try {
                std::thread([this] { serve(); }).detach();
            } catch (const std::system_error& e) {
                return e.code().value() ? e.code().value() : EAGAIN;
            }
            started_ = true;
        }
        changed_.wait(lock, [&] { return job_ == nullptr; });
        Job job{&request};
        job_ = &job;
        changed_.notify_all();
        changed_.wait(lock, [&] { return job.done; });
        job_ = nullptr;
        changed_.notify_all();
        pid = job.pid;
        return job.error;
    }

  private:
    struct Job {
        const TiedSpawn* request;
        pid_t pid = -1;
        int error = 0;
        bool done = false;
    };

    void serve() {
        // Signal handlers of the shell must never run here, and a child forked here starts
        // with every signal blocked until it has reset their dispositions.
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return job_ != nullptr && !job_->done; });
            Job& job = *job_;
            lock.unlock();
            job.error = fork_tied(job.pid, *job.request);
            lock.lock();
            job.done = true;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    Job* job_ = nullptr;
    bool started_ = false;
};

}  // namespace

int spawn_tied(pid_t& pid, const TiedSpawn& request) noexcept {
    static Forker* const forker = new Forker;  // never destroyed: its thread outlives main
    return forker->run(pid, request);
}

}  // namespace velquin::platform::posix
