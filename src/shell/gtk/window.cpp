/*
 * Creates top-level GTK windows that each hold one WebKit view, and ties their lifetime to the app
 * state. open_window configures the window and view from WindowOptions, registers them under the
 * label, connects signal handlers that share one heap WindowLink, attaches the bridge and starts
 * the load. A close from the frame or from the page's window.close() emits CloseRequested before
 * the window is destroyed. on_destroy then detaches the bridge, removes the record and emits
 * Destroyed.
 */
#include "shell/gtk/window.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "config/page_background.h"
#include "shell/gtk/app_state.h"
#include "shell/gtk/bridge.h"
#include "shell/gtk/graphics_facts.h"
#include "shell/gtk/page_host.h"
#include "shell/gtk/pixbuf.h"

namespace velquin::shell {

namespace {

// One per window, shared by its four signal handlers and freed when the destroy handler is
// disconnected.
struct WindowLink {
    AppState* app;
    std::string label;
    bool zoom_hotkeys_enabled;
};

int to_px(double logical) {
    // Rounds to the nearest pixel with a floor of 1: 0.4 gives 1 and 799.5 gives 800.
    return logical < 1 ? 1 : static_cast<int>(logical + 0.5);
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* link = static_cast<WindowLink*>(data);
    emit_window_event(*link->app, link->label, WindowEvent::CloseRequested);
    return FALSE;  // the close goes ahead
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* link = static_cast<WindowLink*>(data);
    // Does nothing when the label is no longer registered.
    auto record = link->app->find_window(link->label);
    if (!record) return;
    WebKitWebView* view = record->view;
    // The bridge is detached while the view is still registered under the label.
    if (link->app->bridge) detach_bridge(*link->app->bridge, view);
    link->app->remove_window(link->label);
    emit_window_event(*link->app, link->label, WindowEvent::Destroyed);
}

// window.close() from the page: handled after the signal, since it destroys the view.
gboolean on_page_close(WebKitWebView*, gpointer data) {
    auto* link = static_cast<WindowLink*>(data);
    std::string label = link->label;
    AppState* app = link->app;
    // The label and app are captured by value, since the link is freed along with the window. The
    // close happens only when the queue runs the task.
    app->main_queue().post([app, label](bool run) {
        if (run) request_close(*app, label);
    });
    // TRUE stops any other handler of the page's close signal.
    return TRUE;
}

// The engine's own zoom keys must do nothing: the zoom level stays where the shell put it.
void on_zoom_changed(GObject* view, GParamSpec*, gpointer data) {
    auto* link = static_cast<WindowLink*>(data);
    if (link->zoom_hotkeys_enabled) return;
    auto* web_view = WEBKIT_WEB_VIEW(view);
    // Any level other than 1.0 is put back. That fires this handler once more with 1.0, where it
    // stops.
    if (webkit_web_view_get_zoom_level(web_view) != 1.0) {
        webkit_web_view_set_zoom_level(web_view, 1.0);
    }
}

void free_link(gpointer data, GClosure*) {
    delete static_cast<WindowLink*>(data);
}

void set_icon(GtkWindow* window, const config::Icon& icon) {
    // Four bytes per pixel, computed in size_t: a 16×16 icon needs 1024 bytes. Any mismatch leaves
    // the window without an icon.
    std::size_t expected = std::size_t{icon.width} * icon.height * 4;
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != expected) return;
    // The window keeps the pixbuf; the built-in pixels it reads never go.
    GdkPixbuf* pixbuf = pixbuf_borrowing(icon.rgba, icon.width, icon.height);
    gtk_window_set_icon(window, pixbuf);
    g_object_unref(pixbuf);
}

// Read once: the machine's GPU does not change while the shell runs.
bool keep_acceleration() {
    static const bool keep = keep_gpu_acceleration(read_graphics_facts());
    return keep;
}

GdkRGBA page_background() {
    GdkRGBA colour{};
    gdk_rgba_parse(&colour, std::string(config::kPageBackground).c_str());
    return colour;
}

// The window is painted in the pages' colour until the web process shows its first frame.
void paint_page_background(GtkWidget* window) {
    // One provider shared by every window, built on first use and never freed.
    static GtkCssProvider* const provider = [] {
        GtkCssProvider* css = gtk_css_provider_new();
        std::string rule =
            "window { background-color: " + std::string(config::kPageBackground) + "; }";
        gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
        return css;
    }();
    gtk_style_context_add_provider(gtk_widget_get_style_context(window),
                                   GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

WebKitWebView* make_web_view(AppState& app, const WindowOptions& options) {
    WebKitSettings* settings = webkit_settings_new();
    if (!keep_acceleration()) {
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    // Both switches come straight from the window's options.
    webkit_settings_set_enable_javascript(settings, !options.javascript_disabled);
    webkit_settings_set_enable_developer_extras(settings, options.devtools);
    // A page restored from the page cache would believe it still listens to events whose
    // listeners the shell dropped when the next page committed: going back loads it anew.
    webkit_settings_set_enable_page_cache(settings, FALSE);
    if (options.user_agent) webkit_settings_set_user_agent(settings, options.user_agent->c_str());
    // Every view shares the app's web context, and with it the loaded bridge extension.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context,
                                              "settings", settings, nullptr));
    g_object_unref(settings);
    // The same colour as the window's CSS, so both show one colour before the first frame.
    const GdkRGBA background = page_background();
    webkit_web_view_set_background_color(view, &background);
    return view;
}

}  // namespace

Result<void> open_window(AppState& app, const WindowOptions& options) {
    if (options.label.empty()) return make_error("a window needs a label");
    if (app.has_window(options.label)) {
        return make_error("a window with label `" + options.label + "` already exists");
    }

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto* gtk_win = GTK_WINDOW(window);
    gtk_window_set_title(gtk_win, options.title.c_str());
    gtk_window_set_default_size(gtk_win, to_px(options.width), to_px(options.height));
    gtk_window_set_resizable(gtk_win, options.resizable);
    gtk_window_set_decorated(gtk_win, options.decorations);
    gtk_window_set_deletable(gtk_win, options.closable);
    gtk_window_set_keep_above(gtk_win, options.always_on_top);
    gtk_window_set_skip_taskbar_hint(gtk_win, options.skip_taskbar);
    gtk_window_set_focus_on_map(gtk_win, options.focus);
    if (options.center) gtk_window_set_position(gtk_win, GTK_WIN_POS_CENTER);
    set_icon(gtk_win, app.context.default_window_icon);
    paint_page_background(window);

    WebKitWebView* view = make_web_view(app, options);
    auto* view_widget = GTK_WIDGET(view);
    if (!options.resizable) {
        // A fixed-size window takes the size its content asks for.
        gtk_widget_set_size_request(view_widget, to_px(options.width), to_px(options.height));
    } else if (options.min_width || options.min_height) {
        // -1 leaves that dimension without a minimum.
        gtk_widget_set_size_request(view_widget, options.min_width ? to_px(*options.min_width) : -1,
                                    options.min_height ? to_px(*options.min_height) : -1);
    }
    if (options.max_width || options.max_height) {
        GdkGeometry geometry{};
        // G_MAXINT16 stands for no limit when only one maximum is given: max_width 800 alone gives
        // 800 by 32767.
        geometry.max_width = options.max_width ? to_px(*options.max_width) : G_MAXINT16;
        geometry.max_height = options.max_height ? to_px(*options.max_height) : G_MAXINT16;
        gtk_window_set_geometry_hints(gtk_win, nullptr, &geometry, GDK_HINT_MAX_SIZE);
    }
    gtk_container_add(GTK_CONTAINER(window), view_widget);

    // Registered before the handlers are connected and before the load starts, so on_destroy and
    // request_close can find it.
    app.add_window(options.label, WindowRecord{window, view});
    auto* link = new WindowLink{&app, options.label, options.zoom_hotkeys_enabled};
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), link);
    g_signal_connect(view, "close", G_CALLBACK(on_page_close), link);
    g_signal_connect(view, "notify::zoom-level", G_CALLBACK(on_zoom_changed), link);
    // Connected last, so the link outlives every other handler.
    g_signal_connect_data(window, "destroy", G_CALLBACK(on_destroy), link, free_link,
                          GConnectFlags{});

    // The bridge is attached before the load, so the first page already has it.
    if (app.bridge) attach_bridge(*app.bridge, view, options.label);
    webkit_web_view_load_uri(view, page_url(options.url).c_str());

    if (options.maximized) gtk_window_maximize(gtk_win);
    if (options.fullscreen) gtk_window_fullscreen(gtk_win);
    // The view is shown even when the window stays hidden, so it appears with the window later.
    gtk_widget_show(view_widget);
    if (options.visible) {
        gtk_widget_show(window);
        if (options.focus) {
            gtk_widget_grab_focus(view_widget);
            present_window(window);
        }
    }
    return {};
}

// Emits CloseRequested itself, because destroying the window here sends no delete-event.
// Destruction then runs on_destroy, which emits Destroyed.
void request_close(AppState& app, const std::string& label) {
    if (!app.has_window(label)) return;
    emit_window_event(app, label, WindowEvent::CloseRequested);
    // Looked up again, since a hook may already have removed the window.
    if (auto record = app.find_window(label)) gtk_widget_destroy(record->window);
}

void present_window(GtkWidget* window) {
    guint32 time = GDK_CURRENT_TIME;
    GdkWindow* gdk_window = gtk_widget_get_window(window);
    // A real time stamp, or window managers take the request for focus stealing.
    if (gdk_window && GDK_IS_X11_WINDOW(gdk_window)) time = gdk_x11_get_server_time(gdk_window);
    gtk_window_present_with_time(GTK_WINDOW(window), time);
}

void emit_window_event(AppState& app, const std::string& label, WindowEvent event) {
    Window window{label, app.handle()};
    for (const auto& hook : app.window_hooks) {
        // Empty hooks are skipped.
        if (hook) hook(window, event);
    }
}

}  // namespace velquin::shell
