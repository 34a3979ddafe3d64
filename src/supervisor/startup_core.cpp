#include "supervisor/startup_core.h"

#include <condition_variable>
#include <mutex>

#include "common/text.h"
#include "log/log.h"
#include "supervisor/backend.h"
#include "supervisor/backend_exit.h"
#include "supervisor/backend_slot.h"

namespace velquin::supervisor {
namespace {

constexpr std::size_t kTitleErrorChars = 80;

// Not held while a sequence runs: a waiting thread holds no lock, so no lock nesting arises.
struct StartupTurns {
    std::mutex mutex;
    std::condition_variable turn_changed;
    std::uint64_t next_ticket = 0;
    std::uint64_t serving = 0;
} TURNS;

class Turn {
  public:
    explicit Turn(std::uint64_t ticket) {
        std::unique_lock lock(TURNS.mutex);
        TURNS.turn_changed.wait(lock, [&] { return TURNS.serving == ticket; });
    }
    ~Turn() {
        {
            std::lock_guard lock(TURNS.mutex);
            ++TURNS.serving;
        }
        TURNS.turn_changed.notify_all();
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
};

// Every failure reaches the user the same way: the log, and the error window's title.
void show_start_error(const StartupShell& shell, const std::string& error) {
    log::log_line("启动失败：" + error);
    if (auto built = shell.build_window(error_window(error)); !built) {
        log::log_line("error window 创建失败：" + built.error());
    }
    if (shell.window_exists("error")) (void)shell.focus_window("error");
}

}  // namespace

std::vector<std::string> data_dir_options(const platform::EnvValue& data_dir) {
    if (data_dir.state != platform::EnvState::Set) return {};
    const std::string_view trimmed = text::trim(data_dir.value);
    if (trimmed.empty()) return {};
    std::vector<std::string> options = {"--orlap.data-dir=" + std::string(trimmed)};
    log::log_line("ORLAP_DATA_DIR=" + std::string(trimmed));
    return options;
}

shell::WindowBuild error_window(std::string_view error) {
    shell::WindowBuild w;
    w.label = "error";
    w.page = "error.html";
    w.title = "Velquin启动失败：" + std::string(text::first_chars(error, kTitleErrorChars));
    w.width = 660;
    w.height = 480;
    w.resizable = false;
    w.center = true;
    w.focus = true;
    return w;
}

std::uint64_t take_startup_ticket() {
    std::lock_guard lock(TURNS.mutex);
    return TURNS.next_ticket++;
}

void run_startup_sequence(std::uint64_t ticket, const StartupShell& shell,
                          const StartBackend& start, const std::vector<std::string>& extra_args,
                          const std::optional<std::string>& ready_marker) {
    Turn turn(ticket);
    auto dir = shell.resource_dir();
    const std::filesystem::path resource_dir = dir ? *dir : std::filesystem::path();
    // A backend still held here came from an earlier start that a restore's stop missed
    // (it was stored after that stop); it must not be released unstopped.
    if (backend_held()) kill_backend();

    auto port = start(resource_dir, extra_args, ready_marker);
    if (port) {
        const std::string url = "http://127.0.0.1:" + std::to_string(*port) + "/";
        log::log_line("navigate to " + url);
        shell.admit_backend(*port);
        if (shell.window_exists("main")) (void)shell.navigate("main", url);
        watch_backend_exit([shell](const std::string& error) { show_start_error(shell, error); });
        return;
    }
    show_start_error(shell, port.error());
    // A start that failed on the backend's output leaves it running; when it ends, it is
    // reaped rather than left a zombie behind the error window.
    watch_backend_exit([](const std::string&) {});
}

}  // namespace velquin::supervisor
