#pragma once
// Native windows with one web view each: creation, close requests and their events.
#include <optional>
#include <string>

#include "common/result.h"
#include "config/app_context.h"
#include "shell/shell.h"

typedef struct _GtkWidget GtkWidget;

namespace velquin::shell {

class AppState;

struct WindowOptions {
    std::string label;
    std::string url;  // a page of the shell's own host ("index.html") or an absolute URL
    std::string title;
    double width = 800, height = 600;
    std::optional<double> min_width, min_height, max_width, max_height;
    bool center = false;
    bool resizable = true;
    bool focus = true;
    bool visible = true;
    bool decorations = true;
    bool closable = true;
    bool maximized = false;
    bool fullscreen = false;
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool javascript_disabled = false;
    bool zoom_hotkeys_enabled = false;
    std::optional<std::string> user_agent;
    bool devtools = false;
};

WindowOptions window_options(const config::WindowDefinition& definition);
WindowOptions window_options(const WindowBuild& request);

// Main thread. Fails when the label is taken or empty.
Result<void> open_window(AppState& app, const WindowOptions& options);

// Main thread: the close request of a window, as from its frame's close button.
void request_close(AppState& app, const std::string& label);

// Main thread: gives the window the keyboard focus and raises it.
void present_window(GtkWidget* window);

// Main thread: every window hook, in the order registered.
void emit_window_event(AppState& app, const std::string& label, WindowEvent event);

}  // namespace velquin::shell
