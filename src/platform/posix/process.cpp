#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/fs.h"
#include "platform/posix/tied_spawn.h"

extern char** environ;

namespace velquin::platform {
namespace {

void close_fd(int fd) noexcept {
    if (fd >= 0) ::close(fd);  // never retried on EINTR: the descriptor is gone either way
}

// A close-on-exec pipe whose ends are both above the standard descriptors, so the child's
// dup2 onto 0..2 can never clobber another of its pipe ends.
bool make_pipe(int ends[2], int& error) {
    int raw[2];
    if (::pipe2(raw, O_CLOEXEC) != 0) {
        error = errno;
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        if (raw[i] > 2) {
            ends[i] = raw[i];
            continue;
        }
        ends[i] = ::fcntl(raw[i], F_DUPFD_CLOEXEC, 3);
        const int saved = errno;
        ::close(raw[i]);
        if (ends[i] < 0) {
            error = saved;
            if (i == 1)
                close_fd(ends[0]);
            else
                close_fd(raw[1]);
            return false;
        }
    }
    return true;
}

int to_exit_code(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return -1;
}

// The child's environment: the shell's own with `set_env` replacing same-named variables.
std::vector<std::string> child_environment(const SpawnRequest& request) {
    std::vector<std::string> env;
    for (char** p = environ; p && *p; ++p) {
        const std::string_view entry(*p);
        const std::string_view name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& [key, value] : request.set_env) replaced = replaced || key == name;
        if (!replaced) env.emplace_back(entry);
    }
    for (const auto& [key, value] : request.set_env) env.push_back(key + "=" + value);
    return env;
}

int spawn_tied(pid_t& pid, const SpawnRequest& request, const std::string& program,
               std::vector<char*>& argv, std::vector<char*>& envp, int out, int err) {
    int in = -1;
    if (request.empty_stdin) {
        in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (in < 0) return errno;
    }
    const int rc = posix::spawn_tied(pid, posix::TiedSpawn{
                                              .program = program.c_str(),
                                              .search_path = request.search_path,
                                              .argv = argv.data(),
                                              .envp = envp.data(),
                                              .stdin_fd = in,
                                              .stdout_fd = out,
                                              .stderr_fd = err,
                                          });
    close_fd(in);
    return rc;
}

int spawn_plain(pid_t& pid, const SpawnRequest& request, const std::string& program,
                std::vector<char*>& argv, std::vector<char*>& envp, int out, int err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (request.empty_stdin)
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (request.pipe_stdout) posix_spawn_file_actions_adddup2(&actions, out, 1);
    if (request.pipe_stderr) posix_spawn_file_actions_adddup2(&actions, err, 2);
    // Belt and braces over close-on-exec: descriptors opened by libraries without it must not
    // leak into the backend either.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    // The child starts with default signal dispositions and an empty mask whatever the
    // shell's threads have set.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const int rc =
        request.search_path
            ? ::posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data())
            : ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc;
}

}  // namespace

ExitWatch& ExitWatch::operator=(ExitWatch&& other) noexcept {
    if (this != &other) {
        close_fd(static_cast<int>(native_));
        native_ = std::exchange(other.native_, -1);
    }
    return *this;
}

ExitWatch::~ExitWatch() {
    close_fd(static_cast<int>(native_));
}

bool ExitWatch::wait() noexcept {
    if (native_ < 0) return true;
    pollfd p{static_cast<int>(native_), POLLIN, 0};
    for (;;) {
        const int n = ::poll(&p, 1, -1);
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

PipeReader& PipeReader::operator=(PipeReader&& other) noexcept {
    if (this != &other) {
        close();
        native_ = std::exchange(other.native_, -1);
    }
    return *this;
}

void PipeReader::close() noexcept {
    close_fd(static_cast<int>(std::exchange(native_, -1)));
}

PipeReader::Chunk PipeReader::read(std::span<char> buffer,
                                   std::optional<std::chrono::steady_clock::time_point> deadline) {
    const int fd = static_cast<int>(native_);
    if (fd < 0) return Chunk{Chunk::Kind::Failed, 0, system_error_text(EBADF)};
    if (deadline) {
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            // Equal to the deadline has not passed it yet.
            if (now > *deadline) return Chunk{Chunk::Kind::TimedOut, 0, {}};
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count() + 1;
            pollfd p{fd, POLLIN, 0};
            const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
            if (n > 0) break;
            if (n < 0 && errno != EINTR)
                return Chunk{Chunk::Kind::Failed, 0, system_error_text(errno)};
        }
    }
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n > 0) return Chunk{Chunk::Kind::Data, static_cast<std::size_t>(n), {}};
        if (n == 0) return Chunk{Chunk::Kind::End, 0, {}};
        if (errno != EINTR) return Chunk{Chunk::Kind::Failed, 0, system_error_text(errno)};
    }
}

struct Child::Impl {
    pid_t pid = -1;
    // Guards the reaping, so that a kill never hits a recycled process id. Never held while
    // blocking: a terminate() from another thread must not wait for the child to end.
    std::mutex mutex;
    std::optional<int> exit_code;  // set once reaped
    std::optional<PipeReader> out;
    std::optional<PipeReader> err;

    // Reaps the child if it has ended: nothing while it runs; the errno when it cannot be
    // asked. Lock held.
    std::optional<int> reap(int& error) {
        error = 0;
        if (exit_code) return exit_code;
        int status = 0;
        pid_t r;
        while ((r = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
        }
        if (r < 0) error = errno;
        if (r == pid) exit_code = to_exit_code(status);
        return exit_code;
    }

    ~Impl() {
        if (pid <= 0 || exit_code) return;
        // Released without a wait: reap it in the background so it never stays a zombie.
        try {
            std::thread([pid = pid] {
                int status = 0;
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        } catch (...) {
            int status = 0;
            ::waitpid(pid, &status, WNOHANG);  // best effort when no thread can be started
        }
    }
};

Child::Child() = default;
Child::Child(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Child::Child(Child&&) noexcept = default;
Child& Child::operator=(Child&&) noexcept = default;
Child::~Child() = default;

bool Child::terminate() noexcept {
    if (!impl_) return false;
    std::lock_guard lock(impl_->mutex);
    if (impl_->exit_code) return false;
    return ::kill(impl_->pid, SIGKILL) == 0;
}

std::optional<int> Child::wait() noexcept {
    if (!impl_) return std::nullopt;
    // Waits for the end without reaping (WNOWAIT), so the id stays reserved until the reap
    // below, under the lock.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(impl_->pid), &info, WEXITED | WNOWAIT) != 0) {
        if (errno == EINTR) continue;
        break;  // already reaped by another wait, or not our child
    }
    std::lock_guard lock(impl_->mutex);
    int ignored = 0;
    return impl_->reap(ignored);
}

Result<std::optional<int>> Child::try_wait() {
    if (!impl_) return make_error(system_error_text(ECHILD));
    std::lock_guard lock(impl_->mutex);
    int error = 0;
    const auto code = impl_->reap(error);
    if (error != 0) return make_error(system_error_text(error));
    return code;
}

Result<ExitWatch> Child::watch_exit() const {
    if (!impl_) return ExitWatch();
    std::lock_guard lock(impl_->mutex);
    // Not reaped yet (the lock keeps it so), so the id still names this very process.
    if (impl_->exit_code) return ExitWatch();
    // The system call itself: glibc's declaration of its wrapper is not usable from C++.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, impl_->pid, 0));
    if (fd < 0) return make_error(system_error_text(errno));
    return ExitWatch(fd);  // close-on-exec already
}

long Child::id() const noexcept {
    return impl_ ? static_cast<long>(impl_->pid) : -1;
}

std::optional<PipeReader> Child::take_stdout() {
    if (!impl_) return std::nullopt;
    return std::exchange(impl_->out, std::nullopt);
}

std::optional<PipeReader> Child::take_stderr() {
    if (!impl_) return std::nullopt;
    return std::exchange(impl_->err, std::nullopt);
}

bool Child::has_stdout() const {
    return impl_ && impl_->out.has_value();
}

bool Child::has_stderr() const {
    return impl_ && impl_->err.has_value();
}

Result<Child> spawn(const SpawnRequest& request) {
    int out[2] = {-1, -1}, err[2] = {-1, -1};
    int error = 0;
    auto close_all = [&] {
        for (int fd : {out[0], out[1], err[0], err[1]}) close_fd(fd);
    };
    if ((request.pipe_stdout && !make_pipe(out, error)) ||
        (request.pipe_stderr && !make_pipe(err, error))) {
        close_all();
        return make_error(system_error_text(error));
    }

    const std::string program = request.program.string();
    std::vector<std::string> args_storage;
    args_storage.reserve(request.args.size() + 1);
    args_storage.push_back(program);
    for (const auto& a : request.args) args_storage.push_back(a);
    std::vector<char*> argv;
    for (auto& a : args_storage) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_storage = child_environment(request);
    std::vector<char*> envp;
    for (auto& e : env_storage) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int rc = request.end_with_shell
                       ? spawn_tied(pid, request, program, argv, envp, out[1], err[1])
                       : spawn_plain(pid, request, program, argv, envp, out[1], err[1]);
    close_fd(std::exchange(out[1], -1));
    close_fd(std::exchange(err[1], -1));
    if (rc != 0) {
        close_all();
        return make_error(system_error_text(rc));
    }

    auto impl = std::make_unique<Child::Impl>();
    impl->pid = pid;
    if (out[0] >= 0) impl->out.emplace(out[0]);
    if (err[0] >= 0) impl->err.emplace(err[0]);
    return Child(std::move(impl));
}

Result<CapturedRun> run_captured(SpawnRequest request, std::size_t keep_at_most) {
    request.empty_stdin = true;
    request.pipe_stdout = true;
    request.pipe_stderr = true;
    auto started = spawn(request);
    if (!started) return std::move(started).take_error();
    Child child = std::move(started).value();
    PipeReader out = *child.take_stdout();
    PipeReader err = *child.take_stderr();

    CapturedRun run;
    std::array<char, 8192> buffer;
    // Both pipes are drained together: a child that fills one while we block on the other
    // would otherwise never finish.
    while (out.is_open() || err.is_open()) {
        pollfd fds[2];
        nfds_t n = 0;
        PipeReader* readers[2];
        std::string* sinks[2];
        if (out.is_open()) {
            fds[n] = {static_cast<int>(out.native_handle()), POLLIN, 0};
            readers[n] = &out;
            sinks[n++] = &run.out;
        }
        if (err.is_open()) {
            fds[n] = {static_cast<int>(err.native_handle()), POLLIN, 0};
            readers[n] = &err;
            sinks[n++] = &run.err;
        }
        if (::poll(fds, n, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (nfds_t i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            const auto chunk = readers[i]->read(buffer);
            if (chunk.kind != PipeReader::Chunk::Kind::Data) {
                readers[i]->close();
                continue;
            }
            const std::size_t room = keep_at_most - sinks[i]->size();
            sinks[i]->append(buffer.data(), std::min(chunk.size, room));
            if (chunk.size > room) run.cut_short = true;
        }
        if (run.cut_short) {
            child.terminate();
            out.close();
            err.close();
        }
    }
    const auto code = child.wait();
    if (!code) return make_error(system_error_text(errno));
    run.exit_code = *code;
    return run;
}

}  // namespace velquin::platform
