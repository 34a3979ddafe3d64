#pragma once
// What a window is built with, from the configured definition or a request at run time.
#include <optional>
#include <string>

#include "config/app_context.h"
#include "shell/shell.h"

namespace velquin::shell {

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

}  // namespace velquin::shell
