#pragma once
// The GTK widgets that show menu nodes. A widget keeps the node it shows alive; every change to
// a node reaches all its widgets.
#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>

#include "shell/menu_model.h"

namespace velquin::shell {

// A new menu shell (a menu bar, or a popup menu) showing the menu; its accelerators are added to
// `accel_group` when one is given. Clicks in it act in the window `window` when given.
GtkWidget* build_menu_shell(const std::shared_ptr<MenuNode>& menu, bool bar,
                            GtkAccelGroup* accel_group,
                            const std::optional<std::string>& window = std::nullopt);

}  // namespace velquin::shell
