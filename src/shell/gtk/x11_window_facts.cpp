/*
 * Reads facts about a realised GTK toplevel straight from its X11 window: the content's position
 * and size on the root window, the window manager's frame extents, whether a _NET_WM_STATE atom is
 * set, and the pointer position. Window queries start from x_target and return nothing for an
 * unrealised or non-X11 window. Property reads share read_longs, which traps X errors around
 * XGetWindowProperty.
 */
#include "shell/gtk/x11_window_facts.h"

#include <gdk/gdkx.h>

// Xlib last: its macros (None, Status, Bool) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace velquin::shell {
namespace {

struct XTarget {
    GdkDisplay* gdk;
    Display* display;
    ::Window window;
};

std::optional<XTarget> x_target(GtkWidget* toplevel) {
    GdkWindow* gdk = gtk_widget_get_window(toplevel);
    // The GdkWindow is null until the widget is realised.
    if (!gdk || !GDK_IS_X11_WINDOW(gdk)) return std::nullopt;
    return XTarget{gdk_window_get_display(gdk), GDK_WINDOW_XDISPLAY(gdk), GDK_WINDOW_XID(gdk)};
}

// The items of a 32-bit property; nothing when the window does not carry it with that type.
template <typename Visit>
void read_longs(const XTarget& t, const char* name, Atom type, Visit&& visit) {
    Atom actual_type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    gdk_x11_display_error_trap_push(t.gdk);
    // At most 1024 items from the start, and the property is kept; a trapped X error leaves the
    // checks below to reject the result.
    int status =
        XGetWindowProperty(t.display, t.window, XInternAtom(t.display, name, False), 0, 1024, False,
                           type, &actual_type, &format, &count, &after, &data);
    gdk_x11_display_error_trap_pop_ignored(t.gdk);
    // Xlib hands 32-bit items over as longs.
    if (status == Success && data && actual_type == type && format == 32)
        visit(reinterpret_cast<const long*>(data), count);
    if (data) XFree(data);
}

}  // namespace

std::optional<ScreenRect> x_content_area(GtkWidget* toplevel) {
    auto t = x_target(toplevel);
    if (!t) return std::nullopt;
    gdk_x11_display_error_trap_push(t->gdk);
    ::Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    // XGetGeometry's x and y are relative to the parent, which is a frame under a reparenting
    // manager, so XTranslateCoordinates replaces them with the window's origin on the root.
    bool ok =
        XGetGeometry(t->display, t->window, &root, &x, &y, &width, &height, &border, &depth) != 0 &&
        XTranslateCoordinates(t->display, t->window, root, 0, 0, &x, &y, &child) != 0;
    // The trap is popped before returning, so it stays balanced on every path.
    if (gdk_x11_display_error_trap_pop(t->gdk) != 0 || !ok) return std::nullopt;
    return ScreenRect{x, y, static_cast<int>(width), static_cast<int>(height)};
}

std::optional<XFrameExtents> x_frame_extents(GtkWidget* toplevel) {
    auto t = x_target(toplevel);
    if (!t) return std::nullopt;
    std::optional<XFrameExtents> extents;
    // A property shorter than four items leaves extents empty.
    read_longs(*t, "_NET_FRAME_EXTENTS", XA_CARDINAL, [&](const long* items, unsigned long n) {
        if (n >= 4)
            extents = XFrameExtents{static_cast<int>(items[0]), static_cast<int>(items[1]),
                                    static_cast<int>(items[2]), static_cast<int>(items[3])};
    });
    return extents;
}

std::optional<bool> x_wm_state_has(GtkWidget* toplevel, const char* state) {
    auto t = x_target(toplevel);
    if (!t) return std::nullopt;
    // Interned even when unknown, so an unknown state name simply matches nothing.
    const auto wanted = static_cast<long>(XInternAtom(t->display, state, False));
    bool found = false;
    // A window without the property has none of the states.
    read_longs(*t, "_NET_WM_STATE", XA_ATOM, [&](const long* items, unsigned long n) {
        for (unsigned long i = 0; i < n; ++i) found = found || items[i] == wanted;
    });
    return found;
}

std::optional<GdkPoint> x_pointer(GdkDisplay* display) {
    if (!display || !GDK_IS_X11_DISPLAY(display)) return std::nullopt;
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    ::Window root = 0, child = 0;
    int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
    unsigned int mask = 0;
    // False when the pointer is on another screen than the default root.
    if (!XQueryPointer(x, DefaultRootWindow(x), &root, &child, &root_x, &root_y, &win_x, &win_y,
                       &mask))
        return std::nullopt;
    return GdkPoint{root_x, root_y};
}

}  // namespace velquin::shell
