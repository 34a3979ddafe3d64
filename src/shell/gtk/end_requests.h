#pragma once
// Ends of the shell that come from outside its windows: termination signals and the loss of
// the display, handed to the application's end-request hook.
#include "shell/gtk/app_state.h"

namespace velquin::shell {

// SIGTERM, SIGHUP (exit code 0) and SIGINT (130), dispatched on the main loop, also while a
// modal dialog runs its own loop. Before the loop runs.
void watch_termination_signals(AppState& app);

// After the display has been opened: a broken connection to the X server stops the process
// once the hook has run (the loop cannot go on without its display).
void watch_display_connection(AppState& app);

}  // namespace velquin::shell
