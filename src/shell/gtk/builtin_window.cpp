// The window group: queries of a window's state and the maximise switch of its frame.
#include <gtk/gtk.h>

#include <string>

#include "shell/args.h"
#include "shell/bridge_texts.h"
#include "shell/gtk/builtin_groups.h"
#include "shell/gtk/x11_window_facts.h"

namespace velquin::shell {
namespace {

// A window that is not realised has no GdkWindow and yields an empty state, so every has_state
// check on it is false.
GdkWindowState state_of_window(const WindowRecord& w) {
    GdkWindow* gdk = gtk_widget_get_window(w.window);
    return gdk ? gdk_window_get_state(gdk) : GdkWindowState{};
}

int scale_of(const WindowRecord& w) {
    return gtk_widget_get_scale_factor(w.window);
}

// X's own figures where it has them: GTK's logical ones, multiplied by the scale, lose an odd
// pixel.
Json inner_size(const WindowRecord& w) {
    // X's content area is already in physical pixels, so it is used at scale 1.
    if (auto area = x_content_area(w.window)) return physical_size(area->width, area->height, 1);
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(w.window), &width, &height);
    return physical_size(width, height, scale_of(w));
}

// The frame as the window manager reports it, in physical pixels; the window itself while it
// has none.
ScreenRect frame_of(const WindowRecord& w) {
    // Grows the content area by the frame extents. With area (100, 50, 800×600) and extents left
    // 2, right 2, top 30, bottom 2, the frame is (98, 20, 804×632). Missing extents count as zero,
    // so the frame is then the content area.
    if (auto area = x_content_area(w.window)) {
        const XFrameExtents e = x_frame_extents(w.window).value_or(XFrameExtents{});
        return {area->x - e.left, area->y - e.top, area->width + e.left + e.right,
                area->height + e.top + e.bottom};
    }
    GdkRectangle frame{};
    if (GdkWindow* gdk = gtk_widget_get_window(w.window)) {
        gdk_window_get_frame_extents(gdk, &frame);
    } else {
        // Not realised yet: the position and size GTK holds for the window stand in for the frame.
        gtk_window_get_position(GTK_WINDOW(w.window), &frame.x, &frame.y);
        gtk_window_get_size(GTK_WINDOW(w.window), &frame.width, &frame.height);
    }
    const int scale = scale_of(w);
    // GTK's figures are logical, so every edge is scaled: at scale 2, a frame at (10, 10) of
    // 400×300 becomes (20, 20) of 800×600.
    return {frame.x * scale, frame.y * scale, frame.width * scale, frame.height * scale};
}

Json inner_position(const WindowRecord& w) {
    if (auto area = x_content_area(w.window)) return physical_position(area->x, area->y, 1);
    int x = 0, y = 0;
    if (GdkWindow* gdk = gtk_widget_get_window(w.window)) {
        // The realised window's origin on the screen, as GDK reports it; an unrealised window
        // falls back to the position GTK holds for it.
        gdk_window_get_origin(gdk, &x, &y);
    } else {
        gtk_window_get_position(GTK_WINDOW(w.window), &x, &y);
    }
    return physical_position(x, y, scale_of(w));
}

bool has_state(const WindowRecord& w, GdkWindowState flag) {
    return (state_of_window(w) & flag) != 0;
}

// A non-resizable window is left as it is; otherwise the current GDK maximised flag decides the
// direction, so a window that is not realised is always asked to maximise.
void toggle_maximize(const WindowRecord& w) {
    auto* window = GTK_WINDOW(w.window);
    if (!gtk_window_get_resizable(window)) return;
    if (has_state(w, GDK_WINDOW_STATE_MAXIMIZED)) {
        gtk_window_unmaximize(window);
    } else {
        gtk_window_maximize(window);
    }
}

// A query of the window's own state; nothing when `name` is none of them.
std::optional<Json> window_query(const WindowRecord& w, std::string_view name) {
    auto* window = GTK_WINDOW(w.window);
    if (name == "title") {
        const char* title = gtk_window_get_title(window);
        // A window without a title answers an empty string, not null.
        return Json(title ? title : "");
    }
    if (name == "inner_size") return inner_size(w);
    if (name == "outer_size") {
        const ScreenRect f = frame_of(w);
        return physical_size(f.width, f.height, 1);
    }
    if (name == "inner_position") return inner_position(w);
    if (name == "outer_position") {
        const ScreenRect f = frame_of(w);
        return physical_position(f.x, f.y, 1);
    }
    if (name == "scale_factor") return Json(static_cast<double>(scale_of(w)));
    if (name == "is_fullscreen") return Json(has_state(w, GDK_WINDOW_STATE_FULLSCREEN));
    if (name == "is_minimized") return Json(has_state(w, GDK_WINDOW_STATE_ICONIFIED));
    if (name == "is_maximized") return Json(has_state(w, GDK_WINDOW_STATE_MAXIMIZED));
    if (name == "is_focused") return Json(static_cast<bool>(gtk_window_is_active(window)));
    if (name == "is_decorated") return Json(static_cast<bool>(gtk_window_get_decorated(window)));
    // A fixed-size window cannot be maximised; GTK 3 leaves minimising to the window manager.
    if (name == "is_resizable" || name == "is_maximizable") {
        return Json(static_cast<bool>(gtk_window_get_resizable(window)));
    }
    // Answered true for every window, whatever its settings.
    if (name == "is_minimizable") return Json(true);
    if (name == "is_closable") return Json(static_cast<bool>(gtk_window_get_deletable(window)));
    if (name == "is_visible") return Json(static_cast<bool>(gtk_widget_get_visible(w.window)));
    if (name == "is_enabled") return Json(static_cast<bool>(gtk_widget_is_sensitive(w.window)));
    // When X cannot answer, the optional is empty and GDK's own ABOVE flag is used instead.
    if (name == "is_always_on_top") {
        // GDK takes in the window manager's change only later.
        return Json(x_wm_state_has(w.window, "_NET_WM_STATE_ABOVE")
                        .value_or(has_state(w, GDK_WINDOW_STATE_ABOVE)));
    }
    if (name == "theme") return Json(desktop_theme());
    // An unknown name returns nothing, so run_window_command can go on to the monitor queries.
    return std::nullopt;
}

}  // namespace

// Plain multiplication: 800×600 at scale 2 gives 1600×1200, and scale 1 passes physical figures
// through unchanged.
Json physical_size(int width, int height, int scale) {
    return {{"width", width * scale}, {"height", height * scale}};
}

Json physical_position(int x, int y, int scale) {
    return {{"x", x * scale}, {"y", y * scale}};
}

// A given label must name an existing window, or the error names that label. Without a label, the
// calling view's own window is used. A view that is no longer tracked, or whose window has gone,
// gives the window-closed text. A label that is present but not text fails with the reader's
// error.
Result<WindowRecord> target_window(BridgeState& bridge, const Caller& caller, const PageCall& call,
                                   std::string* label_out) {
    auto label = read_optional_text(call, "label");
    if (!label) return std::move(label).take_error();
    if (*label) {
        auto record = bridge.app->find_window(**label);
        if (!record) return make_error("no window has the label `" + **label + "`");
        if (label_out) *label_out = **label;
        return *record;
    }
    auto view = bridge.views.find(caller.view);
    if (view != bridge.views.end()) {
        if (auto record = bridge.app->find_window(view->second.label)) {
            if (label_out) *label_out = view->second.label;
            return *record;
        }
    }
    return make_error(texts::kWindowClosed);
}

void run_window_command(BridgeState& bridge, const Caller& caller, std::string_view name,
                        const PageCall& call) {
    // Mobile-only queries are rejected with their reason before any window is looked up.
    if (name == "activity_name") {
        return call.respond.reject(
            "activity_name has no meaning on a desktop: only Android apps have activities");
    }
    if (name == "scene_identifier") {
        return call.respond.reject(
            "scene_identifier has no meaning on a desktop: only iOS apps have scenes");
    }
    if (name == "get_all_windows") {
        Json labels = Json::array();
        for (const auto& [label, record] : bridge.app->windows()) labels.push_back(label);
        return call.respond.resolve(std::move(labels));
    }
    // Monitor queries that need no window are answered first, so they work even when the caller's
    // window has gone. current_monitor is held back because it needs the target window.
    if (name != "current_monitor" && run_monitor_command(nullptr, name, call)) return;
    auto window = target_window(bridge, caller, call);
    if (!window) return call.respond.reject(window.error());
    if (name == "internal_toggle_maximize") {
        toggle_maximize(*window);
        return call.respond.resolve(nullptr);
    }
    if (auto value = window_query(*window, name)) return call.respond.resolve(std::move(*value));
    // With the window known, this now answers only current_monitor; the other monitor names were
    // handled above.
    if (run_monitor_command(&*window, name, call)) return;
    call.respond.reject("Command " + call.command + " is not provided by this shell");
}

}  // namespace velquin::shell
