#pragma once
#include "shell/shell.h"

namespace velquin::supervisor {

void on_window_event(const shell::Window& window, shell::WindowEvent event);
void on_run_event(const shell::AppHandle& app, shell::RunEvent event);

}  // namespace velquin::supervisor
