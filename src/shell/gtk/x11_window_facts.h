#pragma once
// A toplevel's window-manager state as the X server holds it; nothing on a display that is not
// X11 or for a window not yet realised.
#include <gtk/gtk.h>

#include <optional>

namespace velquin::shell {

// Whether the window's _NET_WM_STATE holds `state` (e.g. "_NET_WM_STATE_ABOVE").
std::optional<bool> x_wm_state_has(GtkWidget* toplevel, const char* state);

}  // namespace velquin::shell
