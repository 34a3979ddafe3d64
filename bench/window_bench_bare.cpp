// The reference: a bare GTK window with a WebKitGTK view showing the same loading page.
// --policy=never turns off the engine's hardware acceleration (else its default applies).
// --backend=DIR also starts DIR/jre/bin/java -jar DIR/app.jar as the shell does and loads
// the backend's page once its readiness line names the port.
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <string>

#include "config/built_in_pages.h"
#include "supervisor/port_line.h"

namespace {

void serve(WebKitURISchemeRequest* request, gpointer) {
    auto page = velquin::config::serve_built_in_page(webkit_uri_scheme_request_get_path(request));
    std::string body = page.value_or("");
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(body.size()),
                                     "text/html");
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// Per-backend state for on_line, allocated once by start_backend; navigated makes the backend's
// page load only once.
struct Backend {
    WebKitWebView* view;
    GDataInputStream* lines;
    bool navigated = false;
};

// Looks for the port line text anywhere in a line and parses the port from what follows it; the
// read is always re-armed, so the backend's output keeps being drained after navigation.
void on_line(GObject* source, GAsyncResult* result, gpointer data) {
    auto* backend = static_cast<Backend*>(data);
    gchar* line =
        g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result, nullptr, nullptr);
    if (!line) return;  // the backend's output ended
    const std::string text = line;
    g_free(line);
    const auto at = text.find(velquin::supervisor::kPortLineText);
    if (!backend->navigated && at != std::string::npos) {
        const auto rest =
            std::string_view(text).substr(at + velquin::supervisor::kPortLineText.size());
        if (auto port = velquin::supervisor::parse_port(rest)) {
            backend->navigated = true;
            const std::string url = "http://127.0.0.1:" + std::to_string(*port) + "/";
            webkit_web_view_load_uri(backend->view, url.c_str());
        }
    }
    g_data_input_stream_read_line_async(backend->lines, G_PRIORITY_DEFAULT, nullptr, on_line,
                                        backend);
}

// Starts the backend with only stdout piped; if it cannot start, the view stays on the loading
// page.
void start_backend(const std::string& dir, WebKitWebView* view) {
    const std::string java = dir + "/jre/bin/java", jar = dir + "/app.jar";
    GSubprocess* process = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, nullptr, java.c_str(),
                                            "-jar", jar.c_str(), nullptr);
    if (!process) return;
    auto* backend =
        new Backend{view, g_data_input_stream_new(g_subprocess_get_stdout_pipe(process))};
    g_data_input_stream_read_line_async(backend->lines, G_PRIORITY_DEFAULT, nullptr, on_line,
                                        backend);
}

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) return 1;
    bool never = false;
    std::string backend_dir;
    // Unknown arguments are ignored; both flags may be given together.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--policy=never") == 0) never = true;
        if (std::strncmp(argv[i], "--backend=", 10) == 0) backend_dir = argv[i] + 10;
    }
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "velquin", serve, nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // Larger than the 240-pixel box window_bench requires of the window it samples.
    gtk_window_set_default_size(GTK_WINDOW(window), 1500, 940);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_title(GTK_WINDOW(window), "Velquin");
    WebKitSettings* settings = webkit_settings_new();
    // The policy goes into the settings before the view is created with them.
    if (never) {
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
    g_object_unref(settings);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    // The loading page is requested first; the backend starts afterwards and its page replaces
    // this one once the port line arrives.
    webkit_web_view_load_uri(view, "velquin://localhost/index.html");
    if (!backend_dir.empty()) start_backend(backend_dir, view);
    gtk_widget_show_all(window);
    // Runs until the process is ended; nothing here quits the loop when the window closes.
    gtk_main();
}
