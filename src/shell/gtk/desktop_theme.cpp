// The desktop's light or dark preference, as GTK's settings carry it (from the XSETTINGS
// daemon of the desktop, or the user's settings.ini).
#include <gtk/gtk.h>

#include <algorithm>
#include <string>

#include "shell/gtk/native_window.h"

namespace velquin::shell {

std::string desktop_theme() {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return "light";
    gboolean prefer_dark = FALSE;
    gchar* theme_name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &theme_name, nullptr);
    // GTK_THEME replaces the configured theme for this process ("Adwaita:dark").
    std::string name =
        g_getenv("GTK_THEME") ? g_getenv("GTK_THEME") : (theme_name ? theme_name : "");
    g_free(theme_name);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    bool dark = prefer_dark || name.ends_with("-dark") || name.ends_with(":dark");
    return dark ? "dark" : "light";
}

namespace {

void on_settings_changed(GObject*, GParamSpec*, gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
}

}  // namespace

void watch_desktop_theme(std::function<void()> changed) {
    // GTK's settings live as long as the display: the watch is never undone.
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return;
    auto* held = new std::function<void()>(std::move(changed));
    for (const char* signal :
         {"notify::gtk-theme-name", "notify::gtk-application-prefer-dark-theme"}) {
        g_signal_connect(settings, signal, G_CALLBACK(on_settings_changed), held);
    }
}

}  // namespace velquin::shell
