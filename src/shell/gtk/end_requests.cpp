#include "shell/gtk/end_requests.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

// Xlib last: its macros (None, Status, Bool) would clash with the headers above.
#include <gdk/gdkx.h>

namespace velquin::shell {
namespace {

void deliver(AppState& app, const EndRequest& request) {
    if (app.end_hook)
        app.end_hook(app.handle(), request);
    else
        app.handle().exit(request.exit_code);
}

struct SignalWatch {
    AppState* app;
    const char* name;
    int exit_code;
};

gboolean on_signal(gpointer data) {
    const auto& watch = *static_cast<const SignalWatch*>(data);
    deliver(*watch.app,
            EndRequest{std::string("signal ") + watch.name + " received", watch.exit_code, true});
    return G_SOURCE_CONTINUE;
}

std::atomic<AppState*> DISPLAY_APP{nullptr};

// Xlib ends the process when this returns, and the display cannot be used any more: the hook
// does its clean-up here, then the process ends.
int on_display_lost(Display* display) {
    static std::atomic_flag ending = ATOMIC_FLAG_INIT;
    if (ending.test_and_set()) {
        // Another thread met the broken connection first and ends the process.
        for (;;) ::pause();
    }
    if (AppState* app = DISPLAY_APP.load()) {
        app->main_queue().close();  // nothing more runs on the loop
        const char* name = display ? DisplayString(display) : nullptr;
        deliver(*app, EndRequest{std::string("display connection lost: ") + (name ? name : ""), 1,
                                 false});
    }
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace

void watch_termination_signals(AppState& app) {
    struct Entry {
        int number;
        const char* name;
        int exit_code;
    };
    constexpr Entry kSignals[] = {
        {SIGTERM, "SIGTERM", 0}, {SIGHUP, "SIGHUP", 0}, {SIGINT, "SIGINT", 130}};
    for (const Entry& e : kSignals) {
        g_unix_signal_add_full(G_PRIORITY_HIGH, e.number, on_signal,
                               new SignalWatch{&app, e.name, e.exit_code},
                               [](gpointer data) { delete static_cast<SignalWatch*>(data); });
    }
}

void watch_display_connection(AppState& app) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return;
    DISPLAY_APP.store(&app);
    XSetIOErrorHandler(on_display_lost);
}

}  // namespace velquin::shell
