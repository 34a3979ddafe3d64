#include "shell/win32/end_requests.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "shell/win32/app_state.h"

namespace velquin::shell::win32 {
namespace {

AppState* g_app = nullptr;  // the one application whose console events are watched

void deliver(AppState& app, const EndRequest& request) {
    if (app.end_hook) {
        app.end_hook(app.handle(), request);
    } else {
        app.handle().exit(request.exit_code);
    }
    if (!request.loop_goes_on) {
        std::fflush(nullptr);
        std::_Exit(request.exit_code);
    }
}

const char* name_of(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            return "CTRL_C_EVENT";
        case CTRL_BREAK_EVENT:
            return "CTRL_BREAK_EVENT";
        case CTRL_CLOSE_EVENT:
            return "CTRL_CLOSE_EVENT";
        case CTRL_LOGOFF_EVENT:
            return "CTRL_LOGOFF_EVENT";
        default:
            return "CTRL_SHUTDOWN_EVENT";
    }
}

// Runs on a thread of the system's: the request goes to the main thread. For the console's
// end, logging off and shutting down the process is ended when this returns, so it waits
// (a while) for the loop to finish.
BOOL WINAPI on_console_event(DWORD event) {
    AppState* app = g_app;
    if (!app) return FALSE;
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    EndRequest request{std::string("console control event ") + name_of(event) + " received",
                       interrupt ? 130 : 0, true};
    app->run_on_main([app, request] { deliver(*app, request); });
    if (!interrupt) {
        for (int i = 0; i < 100 && !app->loop_ended; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    return TRUE;
}

}  // namespace

void watch_console_events(AppState& app) {
    g_app = &app;
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

void end_for_session(AppState& app) {
    deliver(app, EndRequest{"the Windows session is ending", 0, false});
}

}  // namespace velquin::shell::win32
