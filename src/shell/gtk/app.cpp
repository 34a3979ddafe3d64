// Builder and event loop.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "shell/gtk/app_state.h"
#include "shell/gtk/bridge.h"
#include "shell/gtk/end_requests.h"
#include "shell/gtk/web_context.h"
#include "shell/gtk/web_extension_dir.h"
#include "shell/gtk/window.h"
#include "shell/shell.h"

namespace velquin::shell {

namespace {

[[noreturn]] void fatal(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(nullptr);
    std::_Exit(1);
}

// Runs once the loop is up: the configured windows first, then the set-up hook.
gboolean start(gpointer data) {
    auto& app = *static_cast<AppState*>(data);
    for (const auto& definition : app.context.windows) {
        if (!definition.create) continue;
        auto opened = open_window(app, window_options(definition));
        if (!opened) fatal("failed to create window `" + definition.label + "`: " + opened.error());
    }
    if (app.setup_hook) {
        auto done = app.setup_hook(app.handle());
        if (!done) fatal("the set-up hook failed: " + done.error());
    }
    if (app.run_hook) app.run_hook(app.handle(), RunEvent::Ready);
    return G_SOURCE_REMOVE;
}

}  // namespace

Builder::Builder() = default;

Builder& Builder::page_command_handler(PageCommandHandler handler) {
    handler_ = std::move(handler);
    return *this;
}

Builder& Builder::setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
}

Builder& Builder::web_extension_dir(std::filesystem::path dir) {
    extension_dir_ = std::move(dir);
    return *this;
}

Builder& Builder::window_event(WindowEventHook hook) {
    window_hooks_.push_back(std::move(hook));
    return *this;
}

Builder& Builder::end_request(EndRequestHook hook) {
    end_hook_ = std::move(hook);
    return *this;
}

Result<App> Builder::build(config::AppContext context) {
    // The name GTK gives untitled dialogs and the desktop shows in its task list; left unset it
    // is the executable's file name. GLib takes it once per process.
    static const bool named = (g_set_application_name(context.identity.product_name.c_str()), true);
    (void)named;
    if (!gtk_init_check(nullptr, nullptr)) {
        return make_error("failed to initialise GTK: no display could be opened");
    }
    auto state = std::make_shared<AppState>(std::move(context));
    state->page_command_handler = std::move(handler_);
    state->setup_hook = std::move(setup_);
    state->window_hooks = std::move(window_hooks_);
    state->end_hook = std::move(end_hook_);
    state->main_thread = std::this_thread::get_id();

    std::filesystem::path extension_dir;
    if (extension_dir_) {
        auto checked = check_web_extension_dir(*extension_dir_);
        if (!checked) return std::move(checked).take_error();
        extension_dir = *extension_dir_;
    } else {
        auto exe_dir = state->handle().resource_dir();
        if (!exe_dir) return std::move(exe_dir).take_error();
        auto found = find_web_extension_dir(*exe_dir);
        if (!found) return std::move(found).take_error();
        extension_dir = *found;
    }

    auto web_context =
        create_web_context(state->context.identity.identifier, state->context.pages.get());
    if (!web_context) return std::move(web_context).take_error();
    state->web_context = *web_context;
    state->bridge = install_bridge(state->web_context, *state, extension_dir);
    watch_display_connection(*state);
    return App(std::move(state));
}

void App::run(RunEventHook on_run_event) {
    AppState& app = *state_;
    app.run_hook = std::move(on_run_event);
    app.loop = g_main_loop_new(nullptr, FALSE);
    watch_termination_signals(app);
    g_idle_add_full(G_PRIORITY_HIGH, start, &app, nullptr);
    g_main_loop_run(app.loop);

    app.loop_ended = true;
    app.main_queue().close();
    for (auto& [label, record] : app.windows()) gtk_widget_destroy(record.window);
    if (app.run_hook) app.run_hook(app.handle(), RunEvent::Exit);
    // Threads still running (a start-up thread, the task pool) must not see static
    // destructors; the log file is unbuffered, so nothing is lost.
    std::fflush(nullptr);
    std::_Exit(app.exit_code);
}

}  // namespace velquin::shell
