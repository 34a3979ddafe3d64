// The window group's monitor and pointer queries, in physical pixels.
#include <gtk/gtk.h>

#include <string>

#include "shell/args.h"
#include "shell/gtk/builtin_groups.h"
#include "shell/gtk/x11_window_facts.h"

namespace velquin::shell {
namespace {

// Position and size get the same factor: logical x 100 at scale 2 becomes 200.
Json rectangle(const GdkRectangle& r, int scale) {
    return {{"position", physical_position(r.x, r.y, scale)},
            {"size", physical_size(r.width, r.height, scale)}};
}

// Null for a missing monitor. Otherwise geometry and work area are each scaled by this monitor's
// own factor, and the name is the model GDK reports, or null when it has none.
Json monitor_json(GdkMonitor* monitor) {
    if (!monitor) return nullptr;
    int scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle geometry{}, work{};
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work);
    const char* model = gdk_monitor_get_model(monitor);
    // Built only to split the scaled geometry into its size and position parts.
    Json out = rectangle(geometry, scale);
    return {{"name", model ? Json(model) : Json(nullptr)},
            {"size", out["size"]},
            {"position", out["position"]},
            {"scaleFactor", static_cast<double>(scale)},
            {"workArea", rectangle(work, scale)}};
}

// The monitor whose physical area holds the point; none when it is off every monitor.
GdkMonitor* monitor_at(GdkDisplay* display, double x, double y) {
    // Each monitor's logical geometry is multiplied by its own scale and compared with the
    // physical point, and the first match wins. A monitor at logical x 1920, 1280 wide at scale 2,
    // covers physical x from 3840 up to 6400, with 6400 itself outside.
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        int scale = gdk_monitor_get_scale_factor(monitor);
        GdkRectangle r{};
        gdk_monitor_get_geometry(monitor, &r);
        if (x >= r.x * scale && x < (r.x + r.width) * scale && y >= r.y * scale &&
            y < (r.y + r.height) * scale) {
            return monitor;
        }
    }
    return nullptr;
}

Result<Json> monitor_from_point(GdkDisplay* display, const PageCall& call) {
    auto x = read_number(call, "x");
    // A missing or non-numeric coordinate ends the call with the error from reading it, before any
    // monitor is examined.
    if (!x) return std::move(x).take_error();
    auto y = read_number(call, "y");
    if (!y) return std::move(y).take_error();
    // A point that is off every monitor resolves null rather than failing.
    return monitor_json(monitor_at(display, *x, *y));
}

Json cursor_position(GdkDisplay* display) {
    // X's pointer position is already physical, so it is used at scale 1.
    if (auto at = x_pointer(display)) return physical_position(at->x, at->y, 1);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0, y = 0;
    // GDK's fallback position is logical, so it is scaled by the monitor under the pointer, or by
    // 1 when no monitor is there.
    gdk_device_get_position(pointer, nullptr, &x, &y);
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    return physical_position(x, y, monitor ? gdk_monitor_get_scale_factor(monitor) : 1);
}

}  // namespace

// Uses the window's display, or the default one when no window is given. It returns false without
// responding for other names, so the caller can go on to other handlers.
bool run_monitor_command(const WindowRecord* window, std::string_view name, const PageCall& call) {
    GdkDisplay* display =
        window ? gtk_widget_get_display(window->window) : gdk_display_get_default();
    if (name == "current_monitor") {
        // current_monitor resolves null when there is no window or the window has not been
        // realised yet.
        GdkWindow* gdk = window ? gtk_widget_get_window(window->window) : nullptr;
        call.respond.resolve(gdk ? monitor_json(gdk_display_get_monitor_at_window(display, gdk))
                                 : Json(nullptr));
    } else if (name == "primary_monitor") {
        call.respond.resolve(monitor_json(gdk_display_get_primary_monitor(display)));
    } else if (name == "available_monitors") {
        Json all = Json::array();
        for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
            all.push_back(monitor_json(gdk_display_get_monitor(display, i)));
        }
        call.respond.resolve(std::move(all));
    } else if (name == "monitor_from_point") {
        answer_with(call, monitor_from_point(display, call));
    } else if (name == "cursor_position") {
        call.respond.resolve(cursor_position(display));
    } else {
        return false;
    }
    return true;
}

}  // namespace velquin::shell
