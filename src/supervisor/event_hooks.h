#pragma once
#include "shell/shell.h"

namespace velquin::supervisor {

// What the shell started besides the backend (the update download) and how to stop it; every
// end stops it before the backend.
void stop_other_children_first(void (*stop)());

void on_window_event(const shell::Window& window, shell::WindowEvent event);
void on_run_event(const shell::AppHandle& app, shell::RunEvent event);
// A signal or the lost display ends the shell like a close: the backend first.
void on_end_request(const shell::AppHandle& app, const shell::EndRequest& request);

}  // namespace velquin::supervisor
