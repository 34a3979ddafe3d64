#pragma once
// Native windows with one web view each: creation, close requests and their events.
#include <string>

#include "common/result.h"
#include "config/app_context.h"
#include "shell/shell.h"
#include "shell/window_options.h"

typedef struct _GtkWidget GtkWidget;

namespace velquin::shell {

class AppState;

// Main thread. Fails when the label is taken or empty.
Result<void> open_window(AppState& app, const WindowOptions& options);

// Main thread: the close request of a window, as from its frame's close button.
void request_close(AppState& app, const std::string& label);

// Main thread: gives the window the keyboard focus and raises it.
void present_window(GtkWidget* window);

// Main thread: every window hook, in the order registered.
void emit_window_event(AppState& app, const std::string& label, WindowEvent event);

}  // namespace velquin::shell
