#pragma once
// One run of a program under measurement: started in a process group of its own with fresh
// HOME, APPDATA and XDG folders, ended with that whole group. Its standard error is kept in
// its scratch folder.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace velquin::bench {

struct Command {
    std::vector<std::string> argv;
    std::map<std::string, std::string> env;  // on top of this process's
};

class BenchRun {
  public:
    explicit BenchRun(const Command& command) {
        std::string pattern = std::filesystem::temp_directory_path() / "velquin-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) return;
        scratch_ = pattern;
        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const auto eq = entry.find('=');
            env[entry.substr(0, eq)] = eq == std::string::npos ? "" : entry.substr(eq + 1);
        }
        for (const char* name : {"HOME", "APPDATA", "XDG_RUNTIME_DIR", "XDG_DATA_HOME",
                                 "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
            const auto folder = scratch_ / name;
            std::filesystem::create_directories(folder);
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
            env[name] = folder.string();
        }
        for (const auto& [name, value] : command.env) env[name] = value;
        std::vector<std::string> env_text, args = command.argv;
        for (const auto& [name, value] : env) env_text.push_back(name + "=" + value);
        std::vector<char*> envp, argv;
        for (auto& e : env_text) envp.push_back(e.data());
        envp.push_back(nullptr);
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        // Kept for the message when the program does not start.
        const std::string errors = (scratch_ / "stderr").string();
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        started_ = std::chrono::steady_clock::now();
        if (posix_spawn(&pid_, argv[0], &actions, &attr, argv.data(), envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    ~BenchRun() {
        if (pid_ > 0) {
            kill(-pid_, SIGKILL);
            if (!exit_status_) waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        if (!scratch_.empty()) std::filesystem::remove_all(scratch_, ignored);
    }
    BenchRun(const BenchRun&) = delete;
    BenchRun& operator=(const BenchRun&) = delete;

    bool started() const { return pid_ > 0; }

    // The wait status once the program has ended by itself; nothing while it runs.
    std::optional<int> ended() {
        if (pid_ > 0 && !exit_status_) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) exit_status_ = status;
        }
        return exit_status_;
    }

    // What the program wrote to its standard error so far.
    std::string error_output() const {
        std::ifstream in(scratch_ / "stderr", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    pid_t pid() const { return pid_; }
    std::chrono::steady_clock::time_point started_at() const { return started_; }
    const std::filesystem::path& scratch() const { return scratch_; }

  private:
    std::filesystem::path scratch_;
    pid_t pid_ = 0;
    std::optional<int> exit_status_;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace velquin::bench
