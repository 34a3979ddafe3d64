/*
 * Shows a tray item through AppIndicator, whose host reads the icon as a PNG file. Each picture
 * therefore goes to a fresh file in a folder that is checked to be owned by this user and writable
 * by this user only. create checks the folder, builds the indicator with an empty menu and shows
 * the first icon. set_icon and set_icon_dir restore their earlier state when writing fails.
 * write_icon_file can encode on any thread; show_icon_file then shows the result only if no later
 * request has superseded it.
 */
#include "shell/gtk/tray_icon.h"

#include <glib/gstdio.h>
#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "shell/gtk/menu_widgets.h"
#include "shell/gtk/pixbuf.h"

namespace velquin::shell {
namespace {

// Shared by indicator ids and icon file names, so each gets a number not used before in this
// process; it is atomic because write_icon_file may run on any thread.
std::atomic<std::uint64_t> next_icon{1};

Error gio_error(const std::string& what, GError* error) {
    std::string text = what + ": " + (error ? error->message : "unknown error");
    if (error) g_error_free(error);
    return make_error(text);
}

void remove_file(const std::string& path) {
    if (!path.empty()) g_unlink(path.c_str());
}

// A new file, made exclusively and readable by this user only, holding the image as PNG.
Result<void> write_png(const std::string& path, const Image& image) {
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    // g_file_create fails when the path exists, so no existing file is ever overwritten;
    // G_FILE_CREATE_PRIVATE limits access to this user.
    GFileOutputStream* out = g_file_create(file, G_FILE_CREATE_PRIVATE, nullptr, &error);
    g_object_unref(file);
    if (!out) return gio_error("the tray icon file cannot be written", error);
    GdkPixbuf* pixbuf = pixbuf_of(image);
    bool saved =
        gdk_pixbuf_save_to_stream(pixbuf, G_OUTPUT_STREAM(out), "png", nullptr, &error, nullptr);
    g_object_unref(pixbuf);
    // The stream is closed even when saving failed; a close error is collected only when the save
    // has not already set `error`.
    bool closed = g_output_stream_close(G_OUTPUT_STREAM(out), nullptr, saved ? &error : nullptr);
    g_object_unref(out);
    if (!saved || !closed) {
        // A partly written file is removed so that the host never reads it.
        remove_file(path);
        return gio_error("the tray icon file cannot be written", error);
    }
    return {};
}

}  // namespace

std::string default_tray_icon_dir(const std::string& identifier) {
    gchar* dir =
        g_build_filename(g_get_user_runtime_dir(), identifier.c_str(), "tray-icons", nullptr);
    std::string out(dir);
    g_free(dir);
    return out;
}

Result<void> check_private_dir(const std::string& dir) {
    if (dir.find('\0') != std::string::npos) return make_error("the path holds a NUL character");
    if (!g_path_is_absolute(dir.c_str())) {
        return make_error("the folder \"" + dir + "\" is not an absolute path");
    }
    // This succeeds for a folder that already exists; its owner and mode are checked below.
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) {
        return make_error("the folder \"" + dir + "\" cannot be made: " + g_strerror(errno));
    }
    GFile* file = g_file_new_for_path(dir.c_str());
    GError* error = nullptr;
    // With NOFOLLOW_SYMLINKS, a symlink in the folder's place reads as a link, not a folder, and
    // is refused.
    GFileInfo* info = g_file_query_info(file, "standard::type,unix::uid,unix::mode",
                                        G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, &error);
    g_object_unref(file);
    if (!info) return gio_error("the folder \"" + dir + "\" cannot be read", error);
    bool folder = g_file_info_get_file_type(info) == G_FILE_TYPE_DIRECTORY;
    guint32 uid = g_file_info_get_attribute_uint32(info, "unix::uid");
    guint32 mode = g_file_info_get_attribute_uint32(info, "unix::mode");
    g_object_unref(info);
    // The tray host reads icons from here: nobody else may plant or swap them.
    if (!folder || uid != ::geteuid() || (mode & 022) != 0) {
        return make_error("the folder \"" + dir +
                          "\" is not a folder of this user that only this user can write to");
    }
    return {};
}

Result<std::shared_ptr<AppIndicatorTray>> AppIndicatorTray::create(
    std::shared_ptr<const Image> icon, std::string icon_dir) {
    if (auto dir = check_private_dir(icon_dir); !dir) return std::move(dir).take_error();
    std::shared_ptr<AppIndicatorTray> tray(new AppIndicatorTray());
    tray->icon_dir_ = std::move(icon_dir);
    tray->icon_ = std::move(icon);
    std::string name = "cn.marvo.desktop.tray-" + std::to_string(::getpid()) + "-" +
                       std::to_string(next_icon.fetch_add(1));
    tray->indicator_ =
        app_indicator_new(name.c_str(), "", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    // The host shows an item only once it has a menu.
    tray->menu_widget_ = gtk_menu_new();
    // Sinks the floating reference so that the tray owns exactly one, released in the destructor
    // or by set_menu.
    g_object_ref_sink(tray->menu_widget_);
    app_indicator_set_menu(tray->indicator_, GTK_MENU(tray->menu_widget_));
    // Disconnected by `this` in the destructor, so the raw pointer is not used once the tray is
    // gone.
    g_signal_connect(tray->indicator_, "scroll-event", G_CALLBACK(on_scroll), tray.get());
    // On failure the tray is dropped here, and its destructor tears down the indicator and menu
    // already made.
    if (auto shown = tray->show_icon(); !shown) return std::move(shown).take_error();
    app_indicator_set_status(tray->indicator_, APP_INDICATOR_STATUS_ACTIVE);
    return tray;
}

AppIndicatorTray::~AppIndicatorTray() {
    if (indicator_) {
        g_signal_handlers_disconnect_by_data(indicator_, this);
        app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
        g_object_unref(indicator_);
    }
    if (menu_widget_) {
        gtk_widget_destroy(menu_widget_);
        g_object_unref(menu_widget_);
    }
    // Removes only the file shown now; remove_file ignores the empty path left when no icon was
    // ever shown.
    remove_file(icon_file_);
}

Result<AppIndicatorTray::IconFile> AppIndicatorTray::write_icon_file(const std::string& dir,
                                                                     const Image& image) {
    // A new name for every picture: hosts keep what they have read under a name.
    IconFile file;
    file.dir = dir;
    file.name = "tray-" + std::to_string(::getpid()) + "-" + std::to_string(next_icon.fetch_add(1));
    gchar* path = g_build_filename(dir.c_str(), (file.name + ".png").c_str(), nullptr);
    file.path = path;
    g_free(path);
    if (auto written = write_png(file.path, image); !written)
        return std::move(written).take_error();
    return file;
}

void AppIndicatorTray::show_icon_file(std::uint64_t request, IconFile file,
                                      std::shared_ptr<const Image> icon) {
    // A stale request removes its own file and leaves the shown icon as it is: if request 4 was
    // issued before file 3 arrived, 3 != 4 and file 3 is dropped.
    if (request != icon_requests_) return remove_file(file.path);
    // The host looks the icon up by name (without .png) in the theme path, so both come from the
    // written file.
    app_indicator_set_icon_theme_path(indicator_, file.dir.c_str());
    app_indicator_set_icon_full(indicator_, file.name.c_str(), tooltip_.c_str());
    // The old file goes only after the host has been pointed at the new one.
    remove_file(icon_file_);
    icon_file_ = file.path;
    icon_ = std::move(icon);
}

Result<void> AppIndicatorTray::show_icon() {
    auto file = write_icon_file(icon_dir_, *icon_);
    if (!file) return std::move(file).take_error();
    show_icon_file(next_icon_request(), std::move(*file), icon_);
    return {};
}

Result<void> AppIndicatorTray::set_icon(std::shared_ptr<const Image> icon) {
    // icon_ must hold the new image before show_icon reads it; the old image comes back if writing
    // fails.
    auto previous = std::exchange(icon_, std::move(icon));
    auto shown = show_icon();
    if (!shown) icon_ = std::move(previous);
    return shown;
}

Result<void> AppIndicatorTray::set_icon_dir(std::string dir) {
    // The new folder is checked before it replaces the current one, and the old folder is restored
    // if the icon cannot be written there.
    if (auto checked = check_private_dir(dir); !checked) return checked;
    std::string previous = std::exchange(icon_dir_, std::move(dir));
    auto shown = show_icon();
    if (!shown) icon_dir_ = previous;
    return shown;
}

void AppIndicatorTray::set_menu(std::shared_ptr<MenuNode> menu) {
    // A null menu becomes an empty GtkMenu rather than no menu.
    GtkWidget* widget = menu ? build_menu_shell(menu, false, nullptr) : gtk_menu_new();
    g_object_ref_sink(widget);
    // The new menu is installed before the old widget is destroyed, so the indicator never refers
    // to a destroyed menu.
    app_indicator_set_menu(indicator_, GTK_MENU(widget));
    gtk_widget_destroy(menu_widget_);
    g_object_unref(menu_widget_);
    menu_widget_ = widget;
}

void AppIndicatorTray::set_tooltip(const std::string& text) {
    tooltip_ = text;
    app_indicator_set_title(indicator_, text.c_str());
}

void AppIndicatorTray::set_title(const std::string& text) {
    app_indicator_set_label(indicator_, text.c_str(), text.c_str());
}

void AppIndicatorTray::set_visible(bool visible) {
    app_indicator_set_status(indicator_,
                             visible ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
}

void AppIndicatorTray::on_scroll(AppIndicator*, gint delta, GdkScrollDirection direction,
                                 gpointer self) {
    auto* tray = static_cast<AppIndicatorTray*>(self);
    if (!tray->events_) return;
    const char* names[] = {"Up", "Down", "Left", "Right", "Smooth"};
    // In range, the GDK enum value (Up 0 through Smooth 4) indexes `names` directly; any other
    // value maps to index 4.
    int index = direction >= GDK_SCROLL_UP && direction <= GDK_SCROLL_SMOOTH ? direction : 4;
    tray->events_({{"type", "Scroll"}, {"delta", delta}, {"direction", names[index]}});
}

}  // namespace velquin::shell
