/*
 * Answers the built-in host's questions about one GTK window and its WebKit view, and carries out
 * the standard menu commands on it. Geometry is given in physical pixels: X11 figures where
 * x_content_area has them, otherwise GTK's logical ones multiplied by the window's integer scale.
 * State flags read the GdkWindow state, so they are false before the window is realised.
 * gtk_native_window makes one from a label and a copy of the WindowRecord.
 */
#include "shell/gtk/native_window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <utility>

#include "shell/gtk/window.h"
#include "shell/gtk/x11_window_facts.h"

namespace velquin::shell {
namespace {

// For example, (10, 20, 800, 600) at scale 2 becomes (20, 40, 1600, 1200).
ScreenRect scaled(int x, int y, int width, int height, int scale) {
    return {x * scale, y * scale, width * scale, height * scale};
}

class GtkNativeWindow final : public NativeWindow {
  public:
    GtkNativeWindow(AppState& app, std::string label, WindowRecord record)
        : app_(app), label_(std::move(label)), w_(record) {}

    std::string title() const override {
        const char* title = gtk_window_get_title(window());
        // Empty when no title has been set.
        return title ? title : "";
    }

    // X's own figures where it has them: GTK's logical ones, multiplied by the scale, lose an
    // odd pixel.
    ScreenRect inner() const override {
        if (auto area = x_content_area(w_.window)) return *area;
        // The origin comes from the GdkWindow once the window is realised, and otherwise from the
        // position GTK keeps.
        int width = 0, height = 0, x = 0, y = 0;
        gtk_window_get_size(window(), &width, &height);
        if (GdkWindow* gdk = gtk_widget_get_window(w_.window)) {
            gdk_window_get_origin(gdk, &x, &y);
        } else {
            gtk_window_get_position(window(), &x, &y);
        }
        return scaled(x, y, width, height, scale());
    }

    // The frame as the window manager reports it; the window itself while it has none.
    ScreenRect outer() const override {
        // The content area is grown by the frame extents. With no extents known they are all zero,
        // so outer equals inner. Example: area (100, 50, 800, 600) with left 1, right 1, top 30
        // and bottom 1 gives (99, 20, 802, 631).
        if (auto area = x_content_area(w_.window)) {
            const XFrameExtents e = x_frame_extents(w_.window).value_or(XFrameExtents{});
            return {area->x - e.left, area->y - e.top, area->width + e.left + e.right,
                    area->height + e.top + e.bottom};
        }
        // Without X figures, this uses GDK's frame extents when realised, and otherwise the
        // window's own position and size.
        GdkRectangle frame{};
        if (GdkWindow* gdk = gtk_widget_get_window(w_.window)) {
            gdk_window_get_frame_extents(gdk, &frame);
        } else {
            gtk_window_get_position(window(), &frame.x, &frame.y);
            gtk_window_get_size(window(), &frame.width, &frame.height);
        }
        return scaled(frame.x, frame.y, frame.width, frame.height, scale());
    }

    double scale_factor() const override { return static_cast<double>(scale()); }

    bool has(WindowFlag flag) const override {
        switch (flag) {
            case WindowFlag::Fullscreen:
                return has_state(GDK_WINDOW_STATE_FULLSCREEN);
            case WindowFlag::Minimized:
                return has_state(GDK_WINDOW_STATE_ICONIFIED);
            case WindowFlag::Maximized:
                return has_state(GDK_WINDOW_STATE_MAXIMIZED);
            case WindowFlag::Focused:
                return gtk_window_is_active(window());
            case WindowFlag::Decorated:
                return gtk_window_get_decorated(window());
            // A fixed-size window cannot be maximised; GTK 3 leaves minimising to the window
            // manager.
            case WindowFlag::Resizable:
            case WindowFlag::Maximizable:
                return gtk_window_get_resizable(window());
            case WindowFlag::Minimizable:
                return true;
            case WindowFlag::Closable:
                return gtk_window_get_deletable(window());
            case WindowFlag::Visible:
                return gtk_widget_get_visible(w_.window);
            case WindowFlag::Enabled:
                return gtk_widget_is_sensitive(w_.window);
            case WindowFlag::AlwaysOnTop:
                // GDK takes in the window manager's change only later.
                return x_wm_state_has(w_.window, "_NET_WM_STATE_ABOVE")
                    .value_or(has_state(GDK_WINDOW_STATE_ABOVE));
        }
        // Reached only for a flag value outside the cases above.
        return false;
    }

    void toggle_maximize() override {
        // Does nothing for a fixed-size window, which matches has(Maximizable).
        if (!gtk_window_get_resizable(window())) return;
        if (has_state(GDK_WINDOW_STATE_MAXIMIZED)) {
            gtk_window_unmaximize(window());
        } else {
            gtk_window_maximize(window());
        }
    }

    std::optional<MonitorFacts> monitor() const override { return gtk_monitor_of(w_.window); }

    // The origin is relative to the window widget, not the screen, and is scaled by the view's own
    // factor.
    ScreenRect web_view() const override {
        GtkWidget* view = GTK_WIDGET(w_.view);
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(view, w_.window, 0, 0, &x, &y);
        GtkAllocation allocation{};
        gtk_widget_get_allocation(view, &allocation);
        return scaled(x, y, allocation.width, allocation.height, gtk_widget_get_scale_factor(view));
    }

    // The developer tools are turned on for the view first, since a page can only ask for them
    // through this command.
    void toggle_devtools() override {
        webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(w_.view), TRUE);
        WebKitWebInspector* inspector = webkit_web_view_get_inspector(w_.view);
        // The inspector counts as open while it has a web view.
        if (webkit_web_inspector_get_web_view(inspector)) {
            webkit_web_inspector_close(inspector);
        } else {
            webkit_web_inspector_show(inspector);
        }
    }

    void run_standard(StandardItem item) override;

  private:
    GtkWindow* window() const { return GTK_WINDOW(w_.window); }
    int scale() const { return gtk_widget_get_scale_factor(w_.window); }
    // False before realisation, when there is no GdkWindow.
    bool has_state(GdkWindowState flag) const {
        GdkWindow* gdk = gtk_widget_get_window(w_.window);
        return gdk && (gdk_window_get_state(gdk) & flag) != 0;
    }
    void show_about() const;

    AppState& app_;
    std::string label_;
    WindowRecord w_;
};

// The dialog is modal over this window and is destroyed on any response, including closing it.
void GtkNativeWindow::show_about() const {
    const auto& identity = app_.context.identity;
    GtkWidget* about = gtk_about_dialog_new();
    gtk_about_dialog_set_program_name(GTK_ABOUT_DIALOG(about), identity.product_name.c_str());
    gtk_about_dialog_set_version(GTK_ABOUT_DIALOG(about), identity.version.c_str());
    gtk_window_set_transient_for(GTK_WINDOW(about), window());
    gtk_window_set_modal(GTK_WINDOW(about), TRUE);
    g_signal_connect(about, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(about);
}

// Editing commands are picked in the switch and sent to the view once after it; window commands
// act directly.
void GtkNativeWindow::run_standard(StandardItem item) {
    const char* editing = nullptr;
    switch (item) {
        case StandardItem::Undo:
            editing = WEBKIT_EDITING_COMMAND_UNDO;
            break;
        case StandardItem::Redo:
            editing = WEBKIT_EDITING_COMMAND_REDO;
            break;
        case StandardItem::Cut:
            editing = WEBKIT_EDITING_COMMAND_CUT;
            break;
        case StandardItem::Copy:
            editing = WEBKIT_EDITING_COMMAND_COPY;
            break;
        case StandardItem::Paste:
            editing = WEBKIT_EDITING_COMMAND_PASTE;
            break;
        case StandardItem::SelectAll:
            editing = WEBKIT_EDITING_COMMAND_SELECT_ALL;
            break;
        case StandardItem::Minimize:
            gtk_window_iconify(window());
            break;
        case StandardItem::Maximize:
            if (gtk_window_is_maximized(window())) {
                gtk_window_unmaximize(window());
            } else {
                gtk_window_maximize(window());
            }
            break;
        case StandardItem::Fullscreen:
            if (has_state(GDK_WINDOW_STATE_FULLSCREEN)) {
                gtk_window_unfullscreen(window());
            } else {
                gtk_window_fullscreen(window());
            }
            break;
        case StandardItem::CloseWindow: {
            // After the menu has finished with its item.
            AppState* app = &app_;
            // The closure carries the label rather than this object, and closes the window only if
            // the queue actually runs it.
            app->main_queue().post([app, label = label_](bool run) {
                if (run) request_close(*app, label);
            });
            break;
        }
        case StandardItem::About:
            show_about();
            break;
        // Nothing to do for a separator.
        case StandardItem::Separator:
            break;
    }
    if (editing) webkit_web_view_execute_editing_command(w_.view, editing);
}

}  // namespace

// The record is copied into the window object.
std::unique_ptr<NativeWindow> gtk_native_window(AppState& app, std::string label,
                                                WindowRecord record) {
    return std::make_unique<GtkNativeWindow>(app, std::move(label), record);
}

}  // namespace velquin::shell
