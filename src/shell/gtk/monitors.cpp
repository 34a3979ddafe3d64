// The display's monitors and pointer, in physical pixels.
#include <gtk/gtk.h>

#include "shell/gtk/native_window.h"
#include "shell/gtk/x11_window_facts.h"

namespace velquin::shell {
namespace {

// GDK gives logical coordinates; for example, a 1920 by 1080 logical rectangle at scale 2 becomes
// 3840 by 2160.
ScreenRect physical(const GdkRectangle& r, int scale) {
    return {r.x * scale, r.y * scale, r.width * scale, r.height * scale};
}

// A null monitor gives nullopt. The name stays empty when GDK knows no model.
std::optional<MonitorFacts> facts_of(GdkMonitor* monitor) {
    if (!monitor) return std::nullopt;
    int scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle geometry{}, work{};
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work);
    const char* model = gdk_monitor_get_model(monitor);
    MonitorFacts facts;
    if (model) facts.name = model;
    facts.area = physical(geometry, scale);
    facts.work_area = physical(work, scale);
    facts.scale_factor = static_cast<double>(scale);
    return facts;
}

}  // namespace

std::vector<MonitorFacts> gtk_monitors() {
    std::vector<MonitorFacts> all;
    GdkDisplay* display = gdk_display_get_default();
    // Monitors are listed in GDK's index order.
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
        all.push_back(*facts_of(gdk_display_get_monitor(display, i)));
    }
    return all;
}

std::optional<MonitorFacts> gtk_primary_monitor() {
    return facts_of(gdk_display_get_primary_monitor(gdk_display_get_default()));
}

// Uses the X pointer position when one is available. Otherwise it takes GDK's logical position,
// scaled by the monitor under it, or by 1 when there is no monitor there.
ScreenPoint gtk_cursor_position() {
    GdkDisplay* display = gdk_display_get_default();
    if (auto at = x_pointer(display)) return {at->x, at->y};
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
    return {x * scale, y * scale};
}

// A window that has not been realised has no GdkWindow and gives nullopt.
std::optional<MonitorFacts> gtk_monitor_of(GtkWidget* window) {
    GdkWindow* gdk = gtk_widget_get_window(window);
    if (!gdk) return std::nullopt;
    return facts_of(gdk_display_get_monitor_at_window(gtk_widget_get_display(window), gdk));
}

}  // namespace velquin::shell
