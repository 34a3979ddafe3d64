/*
 * Builds WindowOptions from either source. The configured definition copies every field, and an
 * unset devtools means off. A run-time request sets only the label, the page as url, the title,
 * the size, resizable, center and focus, and leaves every other field at the struct's defaults.
 */
#include "shell/window_options.h"

namespace velquin::shell {

WindowOptions window_options(const config::WindowDefinition& d) {
    WindowOptions o;
    o.label = d.label;
    o.url = d.url;
    o.title = d.title;
    o.width = d.width;
    o.height = d.height;
    o.min_width = d.min_width;
    o.min_height = d.min_height;
    o.max_width = d.max_width;
    o.max_height = d.max_height;
    o.center = d.center;
    o.resizable = d.resizable;
    o.focus = d.focus;
    o.visible = d.visible;
    o.decorations = d.decorations;
    o.closable = d.closable;
    o.maximized = d.maximized;
    o.fullscreen = d.fullscreen;
    o.always_on_top = d.always_on_top;
    o.skip_taskbar = d.skip_taskbar;
    o.javascript_disabled = d.javascript_disabled;
    o.zoom_hotkeys_enabled = d.zoom_hotkeys_enabled;
    o.user_agent = d.user_agent;
    o.devtools = d.devtools.value_or(false);
    return o;
}

WindowOptions window_options(const WindowBuild& r) {
    WindowOptions o;
    o.label = r.label;
    o.url = r.page;
    o.title = r.title;
    o.width = r.width;
    o.height = r.height;
    o.resizable = r.resizable;
    o.center = r.center;
    o.focus = r.focus;
    return o;
}

}  // namespace velquin::shell
