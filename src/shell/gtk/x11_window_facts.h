#pragma once
// A toplevel's geometry and window-manager state as the X server holds them, in physical
// pixels; nothing on a display that is not X11 or for a window not yet realised.
#include <gtk/gtk.h>

#include <optional>

#include "shell/screen_geometry.h"

namespace velquin::shell {

struct XFrameExtents {
    int left = 0, right = 0, top = 0, bottom = 0;
};

std::optional<ScreenRect> x_content_area(GtkWidget* toplevel);

// The window manager's frame around the content area; none while it has set none.
std::optional<XFrameExtents> x_frame_extents(GtkWidget* toplevel);

// Whether the window's _NET_WM_STATE holds `state` (e.g. "_NET_WM_STATE_ABOVE").
std::optional<bool> x_wm_state_has(GtkWidget* toplevel, const char* state);

// The pointer on the screen of `display`.
std::optional<GdkPoint> x_pointer(GdkDisplay* display);

}  // namespace velquin::shell
