#include <array>
#include <memory>
#include <mutex>
#include <thread>

#include "common/text.h"
#include "log/log.h"
#include "platform/env.h"
#include "platform/executable.h"
#include "platform/fs.h"
#include "supervisor/backend.h"
#include "supervisor/backend_error.h"
#include "supervisor/backend_launch.h"
#include "supervisor/backend_slot.h"
#include "supervisor/line_reader.h"
#include "supervisor/port_line.h"
#include "supervisor/stream_end.h"

namespace velquin::supervisor {
namespace {

namespace fs = std::filesystem;

// The first of resource_dir/rel, resource_dir/resources/rel, cwd/resources/rel that exists.
std::optional<fs::path> find_candidate(const BackendStart& start, const fs::path& rel) {
    std::vector<fs::path> candidates = {start.resource_dir / rel,
                                        start.resource_dir / "resources" / rel};
    if (start.current_dir) candidates.push_back(*start.current_dir / "resources" / rel);
    for (auto& c : candidates)
        if (platform::entry_exists(c)) return c;
    return std::nullopt;
}

std::string launcher_name() {
    return "java" + std::string(platform::kExecutableSuffix);
}

bool is_failure_line(std::string_view line) {
    return line.find("APPLICATION FAILED TO START") != std::string_view::npos ||
           line.find("Application run failed") != std::string_view::npos;
}

struct HandedOver {
    platform::PipeReader out;
    std::shared_ptr<StreamEnd> err_end;
};

// Puts the child into BACKEND_CHILD, gives its standard error to a watcher, and takes its
// standard output: three separate holds, so a concurrent kill_backend can come in between.
Result<HandedOver> hand_over(platform::Child child) {
    auto err_end = std::make_shared<StreamEnd>();
    std::optional<platform::Child> displaced;
    {
        std::lock_guard lock(BACKEND_CHILD.mutex);
        displaced = std::exchange(BACKEND_CHILD.child, std::move(child));
        ++BACKEND_CHILD.launch;
        BACKEND_CHILD.stderr_end = err_end;
        // A backend that falls out of the slot would be stopped by nobody and would keep the
        // data files locked; it is told to end (and reaped in the background).
        if (displaced) displaced->terminate();
    }
    displaced.reset();
    bool watched = false;
    {
        std::lock_guard lock(BACKEND_CHILD.mutex);
        if (BACKEND_CHILD.child && BACKEND_CHILD.child->has_stderr()) {
            auto err = BACKEND_CHILD.child->take_stderr();
            try {
                std::thread(watch_backend_stderr, std::move(*err), err_end).detach();
                watched = true;
            } catch (const std::system_error&) {
                // Without a watcher the start goes on; only the hint is lost.
            }
        }
    }
    if (!watched) err_end->reached();  // nothing will be read: no hint to wait for
    std::optional<platform::PipeReader> out;
    {
        std::lock_guard lock(BACKEND_CHILD.mutex);
        if (BACKEND_CHILD.child) out = BACKEND_CHILD.child->take_stdout();
    }
    if (!out) return make_error("无法读取后端输出");
    return HandedOver{std::move(*out), std::move(err_end)};
}

// After readiness the backend's output still goes to the log, so that its writes never meet a
// closed pipe; a line that is not valid UTF-8 is logged as well as it can be read.
void drain_output(LineReader lines) {
    for (;;) {
        Line line = lines.next();
        if (line.kind == Line::Kind::Text)
            log::log_line("[java] " + line.text);
        else if (line.kind == Line::Kind::NotUtf8)
            log::log_line("[java] " + text::to_valid_utf8_lossy(line.text));
        else
            return;
    }
}

Result<std::uint16_t> ready(LineReader lines, std::uint16_t port) {
    try {
        std::thread(drain_output, std::move(lines)).detach();
    } catch (const std::system_error&) {
        // Then the output is closed as it used to be: the backend goes on without it.
    }
    return port;
}

Result<std::uint16_t> read_until_ready(HandedOver handed, const BackendStart& start) {
    LineReader lines(std::move(handed.out));
    const auto deadline = std::chrono::steady_clock::now() + start.deadline;
    const auto& marker = start.ready_marker;
    std::optional<std::uint16_t> port;
    auto stop_and_fail = [&handed](std::string_view text) -> Result<std::uint16_t> {
        kill_backend();
        // The backend's last words on its error stream may still be on their way to the log.
        handed.err_end->wait_for(kHintWait);
        return make_error(with_backend_hint(text));
    };
    for (;;) {
        Line line = lines.next(deadline);
        switch (line.kind) {
            case Line::Kind::End:
                return stop_and_fail("后端进程提前退出");
            case Line::Kind::TimedOut:
                return stop_and_fail("后端启动超时");
            case Line::Kind::Failed:
                return make_error(backend_read_error(line.text));
            case Line::Kind::NotUtf8:
                return make_error(backend_read_error(std::string(kNotUtf8Text)));
            case Line::Kind::Text:
                break;
        }
        const std::string& text = line.text;
        log::log_line("[java] " + text);
        if (const auto at = text.find(kPortLineText); at != std::string::npos) {
            const auto parsed =
                parse_port(std::string_view(text).substr(at + kPortLineText.size()));
            if (!parsed) return make_error("解析后端端口失败：" + text);
            log::log_line("backend ready on port " + std::to_string(*parsed));
            if (!marker) return ready(std::move(lines), *parsed);
            port = parsed;
        }
        if (marker && port && text.find(*marker) != std::string::npos) {
            log::log_line("restore complete, backend ready on port " + std::to_string(*port));
            return ready(std::move(lines), *port);
        }
        if (is_failure_line(text)) return stop_and_fail("后端启动失败");
        if (std::chrono::steady_clock::now() > deadline) return stop_and_fail("后端启动超时");
    }
}

}  // namespace

Result<std::uint16_t> launch_backend(const BackendStart& start) {
    const auto launcher = find_candidate(start, fs::path("jre") / "bin" / launcher_name());
    if (!launcher)
        return make_error("未找到捆绑的 JRE（resources/jre/bin/" + launcher_name() + "）");
    const auto jar = find_candidate(start, "app.jar");
    if (!jar) return make_error("未找到后端 app.jar（resources/app.jar）");
    const std::string launcher_text = path_to_string(*launcher);
    const std::string jar_text = path_to_string(*jar);

    platform::SpawnRequest request;
    // The found path itself, so that a folder name that is not valid Unicode still starts.
    request.program = *launcher;
    request.args = {"-Dorlap.watch-parent=true", "-jar", jar_text};
    std::string joined;
    for (const auto& a : start.extra_args) {
        request.args.push_back(a);
        if (&a != &start.extra_args.front()) joined += ' ';
        joined += a;
    }
    request.args.push_back("--server.address=127.0.0.1");
    request.args.push_back("--server.port=0");
    request.pipe_stdout = true;
    request.pipe_stderr = true;
    request.no_window = true;
    // However the shell ends, even killed outright, the backend must not keep the data locked.
    request.end_with_shell = true;

    log::log_line("spawn: " + launcher_text + " -jar " + jar_text + " " + joined);
    auto child = platform::spawn(request);
    if (!child) return make_error("启动后端失败：" + child.error());

    auto out = hand_over(std::move(child).value());
    if (!out) return std::move(out).take_error();
    return read_until_ready(std::move(out).value(), start);
}

Result<std::uint16_t> start_backend(const std::filesystem::path& resource_dir,
                                    const std::vector<std::string>& extra_args,
                                    const std::optional<std::string>& ready_marker) {
    return launch_backend(BackendStart{
        .resource_dir = resource_dir,
        .current_dir = platform::current_dir(),
        .extra_args = extra_args,
        .ready_marker = ready_marker,
        .deadline = ready_marker ? std::chrono::steady_clock::duration(kRestoreDeadline)
                                 : std::chrono::steady_clock::duration(kStartDeadline),
    });
}

}  // namespace velquin::supervisor
