// The real shell and command handler with hooks a bridge test can steer through its
// environment: VELQUIN_TEST_URL (where "main" goes; its port stands for the backend's unless
// VELQUIN_TEST_BACKEND_PORT names another), VELQUIN_TEST_ERROR_WINDOW (also open the
// window "error"), VELQUIN_TEST_EVAL_MAIN / _ERROR (a script run in that window's main frame
// after each load), VELQUIN_TEST_IGNORE_TLS (accept the fixture's self-signed certificate).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands/page_commands.h"
#include "config/app_context.h"
#include "config/built_in_pages.h"
#include "config/url_pattern.h"
#include "shell/gtk/app_state.h"
#include "shell/shell.h"

namespace {

using namespace velquin;

// Runs the application shell with the real page command handler and a setup hook driven by
// environment variables. The hook can ignore TLS errors, open a second window labelled "error",
// run a script after each finished load in either window, admit a backend port and navigate "main"
// to a URL. env treats an unset variable and an empty one alike and returns null for both, so each
// hook is off unless its variable holds text. The builder wires the handler, setup and window
// events before build, run starts the app, and closing any window exits with status 0.
const char* env(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// Only the finished stage of a load runs the script; the started, redirected and committed stages
// return early, so the script runs once per completed load.
void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer script) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    webkit_web_view_evaluate_javascript(view, static_cast<const char*>(script), -1, nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

// A null script or a label with no open window does nothing. The pointer from getenv is handed to
// the signal as is, not copied, and is read again on every later load.
void eval_after_load(shell::AppState& app, const char* label, const char* script) {
    if (!script) return;
    if (auto record = app.find_window(label)) {
        g_signal_connect(record->view, "load-changed", G_CALLBACK(on_load),
                         const_cast<char*>(script));
    }
}

Result<void> setup(const shell::AppHandle& app) {
    shell::AppState& state = *shell::state_of(app);
    if (env("VELQUIN_TEST_IGNORE_TLS")) {
        webkit_website_data_manager_set_tls_errors_policy(
            webkit_web_context_get_website_data_manager(state.web_context),
            WEBKIT_TLS_ERRORS_POLICY_IGNORE);
    }
    eval_after_load(state, "main", env("VELQUIN_TEST_EVAL_MAIN"));
    if (env("VELQUIN_TEST_ERROR_WINDOW")) {
        shell::WindowBuild error;
        error.label = "error";
        error.page = "error.html";
        error.title = "error";
        auto built = app.build_window(error);
        // A failed build of the error window ends setup with that error, before any backend port
        // or navigation is applied.
        if (!built) return built;
        eval_after_load(state, "error", env("VELQUIN_TEST_EVAL_ERROR"));
    }
    const char* url = env("VELQUIN_TEST_URL");
    if (const char* port = env("VELQUIN_TEST_BACKEND_PORT")) {
        app.admit_backend(static_cast<std::uint16_t>(std::atoi(port)));
    } else if (auto parts = url ? config::parse_url(url) : std::nullopt;
               parts && !parts->port.empty()) {
        app.admit_backend(static_cast<std::uint16_t>(std::stoi(parts->port)));
    }
    // Navigation comes after admit_backend, so the first load of main is from a port already
    // admitted.
    if (url) return app.navigate("main", url);
    return {};
}

}  // namespace

int main() {
    shell::Builder builder;
    builder.page_command_handler(commands::handle_page_command)
        .setup(setup)
        .window_event([](const shell::Window& window, shell::WindowEvent event) {
            // Closing any window, main or error, ends the whole app with exit code 0.
            if (event == shell::WindowEvent::CloseRequested) window.app.exit(0);
        });
    // The macro must be defined when this host is compiled; it names where the web extension is
    // loaded from.
    builder.web_extension_dir(VELQUIN_WEB_EXTENSION_DIR);
    config::BuiltInPages pages(config::built_in_page_table());
    auto app = builder.build(config::build_app_context(pages));
    // A failed build prints its error to stderr and exits with 1 without running the loop.
    if (!app) {
        std::fprintf(stderr, "%s\n", app.error().c_str());
        return 1;
    }
    app->run(nullptr);
}
