#pragma once
// The desktop web-view shell: native windows with web views, an event loop, the page host,
// the command bridge with its grant check, and events to pages. Application code sees only
// this interface; the GTK + WebKitGTK implementation lives in shell/gtk/.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "config/app_context.h"

namespace velquin::shell {

using Json = nlohmann::ordered_json;

// A window built at run time.
struct WindowBuild {
    std::string label;
    std::string page;  // a page of the shell's own host, e.g. "error.html"
    std::string title;
    double width = 800, height = 600;
    bool resizable = true;
    bool center = false;
    bool focus = true;
};

class AppState;  // the implementation's shared state

// Thread-safe handle to the running application; cheap to copy. Requests from other threads
// are carried out on the main thread in the order asked.
class AppHandle {
  public:
    AppHandle() = default;
    explicit AppHandle(std::shared_ptr<AppState> state) : state_(std::move(state)) {}

    bool window_exists(std::string_view label) const;
    // The backend this shell started listens on `port` (a restore's start replaces it): only
    // pages from its origin get the remote grant.
    void admit_backend(std::uint16_t port) const;
    // Plain navigation of the window's web view; not waited for.
    Result<void> navigate(std::string_view label, std::string url) const;
    // Builds the window on the main thread and waits for the outcome (labels are unique).
    Result<void> build_window(WindowBuild request) const;
    // Gives the window the keyboard focus and brings it to the front; not waited for.
    Result<void> focus_window(std::string_view label) const;
    // Asks the event loop to exit with the code; when the request cannot be delivered the
    // shell's clean-up runs at once and the process ends with the code.
    void exit(int code) const;
    // Sends an event to every page that listens for it.
    Result<void> emit(std::string_view event, Json payload) const;
    // The folder that holds the shell's executable.
    Result<std::filesystem::path> resource_dir() const;
    // Runs the task on the async task pool (a new worker when all are busy).
    void spawn_task(std::function<void()> task) const;

    const std::shared_ptr<AppState>& state() const { return state_; }

  private:
    std::shared_ptr<AppState> state_;
};

// The answering channel of one page call; answers at most once, from any thread.
class Responder {
  public:
    struct Channel {
        virtual ~Channel() = default;
        virtual void answer(bool ok, Json value) = 0;
    };
    Responder() = default;
    explicit Responder(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}

    void resolve(Json value) const;
    void reject(std::string error) const;

  private:
    std::shared_ptr<Channel> channel_;
};

// One application command call, after the grant check.
struct PageCall {
    std::string command;
    Json args;  // the call's arguments (an object, or anything the page sent)
    AppHandle app;
    Responder respond;
};

// Returns false only when the name is none of the application's commands; the shell then
// answers "Command {} not found". When it returns true it has taken over the call.
using PageCommandHandler = std::function<bool(PageCall& call)>;

struct Window {
    std::string label;
    AppHandle app;
};

enum class WindowEvent { CloseRequested, Destroyed, Other };
enum class RunEvent { Ready, ExitRequested, Exit, Other };

// The shell told to end from outside its windows: a termination signal, or the display gone.
struct EndRequest {
    std::string cause;  // for the log, e.g. "signal SIGTERM received"
    int exit_code = 0;
    // False when the event loop cannot go on (the display is gone): the process ends as soon
    // as the hook returns, without the run events.
    bool loop_goes_on = true;
};

using SetupHook = std::function<Result<void>(const AppHandle& app)>;
using WindowEventHook = std::function<void(const Window& window, WindowEvent event)>;
using RunEventHook = std::function<void(const AppHandle& app, RunEvent event)>;
// Without one, the shell asks the application to exit with the request's code.
using EndRequestHook = std::function<void(const AppHandle& app, const EndRequest& request)>;

class App {
  public:
    explicit App(std::shared_ptr<AppState> state) : state_(std::move(state)) {}
    AppHandle handle() const { return AppHandle(state_); }
    // Runs the event loop on the calling (main) thread; ends the process when it exits.
    [[noreturn]] void run(RunEventHook on_run_event);

  private:
    std::shared_ptr<AppState> state_;
};

class Builder {
  public:
    Builder();  // the shell's defaults
    Builder& page_command_handler(PageCommandHandler handler);
    Builder& setup(SetupHook hook);
    Builder& window_event(WindowEventHook hook);
    Builder& end_request(EndRequestHook hook);
    // Where the web processes load the page bridge from; by default the "web-extensions"
    // folder beside the executable, else the install tree's lib/velquin/web-extensions.
    Builder& web_extension_dir(std::filesystem::path dir);
    // Error: the shell's description of why it could not be built.
    Result<App> build(config::AppContext context);

  private:
    PageCommandHandler handler_;
    SetupHook setup_;
    std::vector<WindowEventHook> window_hooks_;
    EndRequestHook end_hook_;
    std::optional<std::filesystem::path> extension_dir_;
};

}  // namespace velquin::shell
