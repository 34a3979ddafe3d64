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

// Runs once the loop is up.
gboolean start(gpointer data) {
    // Runs once: G_SOURCE_REMOVE drops the idle source after start_application has been given
    // open_window to make windows with.
    start_application(*static_cast<AppState*>(data), open_window);
    return G_SOURCE_REMOVE;
}

}  // namespace

// Order matters: the application name is set first, then GTK is initialised before any widget, and
// the bridge is installed on the web context before any web view starts a web process, since the
// bridge connects the initialize-web-extensions handler. Without an explicit extension directory,
// one is searched for under the executable's directory.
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

// Blocks in the GLib loop until it quits, then hands end_application a way to destroy a window.
// start is queued at high priority so it runs before default-priority idles such as the main
// queue's.
void App::run(RunEventHook on_run_event) {
    AppState& app = *state_;
    app.run_hook = std::move(on_run_event);
    app.loop = g_main_loop_new(nullptr, FALSE);
    watch_termination_signals(app);
    g_idle_add_full(G_PRIORITY_HIGH, start, &app, nullptr);
    g_main_loop_run(app.loop);

    end_application(app, [](const WindowRecord& record) { gtk_widget_destroy(record.window); });
}

}  // namespace velquin::shell
