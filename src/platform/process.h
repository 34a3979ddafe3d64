#pragma once
// Child processes started by full path with an argument vector (never through a shell).
// Every descriptor/handle the shell opens is non-inheritable; a child gets only its own pipe
// ends. Children that are released without a wait are reaped, never left as zombies.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"

namespace velquin::platform {

// The shell's read end of a child's output pipe. Closed on destruction.
class PipeReader {
  public:
    struct Chunk {
        enum class Kind { Data, End, TimedOut, Failed } kind = Kind::End;
        std::size_t size = 0;  // bytes placed in the buffer (Data)
        std::string error;     // the system's description (Failed)
    };

    PipeReader() = default;
    explicit PipeReader(std::intptr_t native) : native_(native) {}
    PipeReader(PipeReader&& other) noexcept : native_(std::exchange(other.native_, -1)) {}
    PipeReader& operator=(PipeReader&& other) noexcept;
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;
    ~PipeReader() { close(); }

    // Blocks until some bytes arrive, the stream ends, or `deadline` passes (if given).
    Chunk read(std::span<char> buffer,
               std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
    void close() noexcept;
    bool is_open() const { return native_ != -1; }
    std::intptr_t native_handle() const { return native_; }

  private:
    std::intptr_t native_ = -1;
};

struct SpawnRequest {
    std::filesystem::path program;  // full path, or a bare tool name searched on PATH when
    bool search_path = false;       // search_path is set (system tools: curl, sh, xdg-open)
    std::vector<std::string> args;  // UTF-8, without the program itself
    bool pipe_stdout = false;       // otherwise inherited
    bool pipe_stderr = false;       // otherwise inherited
    bool empty_stdin = false;       // otherwise inherited
    bool no_window = true;          // CREATE_NO_WINDOW on Windows; nothing elsewhere
    // Windows: the arguments are joined by blanks as they are, for a program that splits its
    // command line by rules of its own (cmd); nothing elsewhere.
    bool verbatim_args = false;
    // Variables set on the child; an inherited variable of the same name (any letter case on
    // Windows) is replaced.
    std::vector<std::pair<std::string, std::string>> set_env;
    // Ended by the system together with the shell's process, however that ends (a crash, a
    // kill): a kill-on-close job on Windows, the parent-death signal on Linux.
    bool end_with_shell = false;
};

// Waits for one child's end on its own, apart from its Child: the Child may meanwhile be
// terminated, waited for, reaped or released by whoever holds it.
class ExitWatch {
  public:
    ExitWatch() = default;  // a process that has already ended
    explicit ExitWatch(std::intptr_t native) : native_(native) {}
    ExitWatch(ExitWatch&& other) noexcept : native_(std::exchange(other.native_, -1)) {}
    ExitWatch& operator=(ExitWatch&& other) noexcept;
    ExitWatch(const ExitWatch&) = delete;
    ExitWatch& operator=(const ExitWatch&) = delete;
    ~ExitWatch();

    // Blocks until the process has ended; false when the system cannot wait for it.
    bool wait() noexcept;

  private:
    std::intptr_t native_ = -1;
};

// A started child. Destroying it without wait() releases it: handles closed, the process
// neither terminated nor waited for (reaped in the background).
class Child {
  public:
    Child();
    Child(Child&&) noexcept;
    Child& operator=(Child&&) noexcept;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    // Exit code 1 on Windows, SIGKILL elsewhere. False when it could not be signalled.
    bool terminate() noexcept;
    // Blocks until the process ends; its exit code (or -signal), nothing when the wait failed.
    // Another thread may terminate() meanwhile.
    std::optional<int> wait() noexcept;
    // Whether it has ended, without blocking: nothing while it runs, its exit code once it has
    // ended. Error: its state cannot be queried (the system's description).
    Result<std::optional<int>> try_wait();
    long id() const noexcept;
    // A watch on this process's end. Error: the system's description.
    Result<ExitWatch> watch_exit() const;

    std::optional<PipeReader> take_stdout();
    std::optional<PipeReader> take_stderr();
    bool has_stdout() const;
    bool has_stderr() const;

    struct Impl;
    explicit Child(std::unique_ptr<Impl> impl);

  private:
    std::unique_ptr<Impl> impl_;
};

// Starts the child. Error: the system's description of why it could not be started.
Result<Child> spawn(const SpawnRequest& request);

struct CapturedRun {
    int exit_code = 0;
    std::string out;
    std::string err;
    bool cut_short = false;  // an output passed the limit: the child was terminated
};

// Starts the child with empty stdin and both outputs captured, and waits for it. Of each
// output at most `keep_at_most` bytes are kept; a child that writes more is terminated.
Result<CapturedRun> run_captured(
    SpawnRequest request, std::size_t keep_at_most = std::numeric_limits<std::size_t>::max());

}  // namespace velquin::platform
