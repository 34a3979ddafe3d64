// The baseline: a bare GTK window with a WebKitGTK view loading the same built-in page.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>

#include "config/built_in_pages.h"
#include "window_bench_report.h"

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

void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    velquin::bench::report_loaded();
    std::_Exit(0);
}

}  // namespace

int main() {
    if (!gtk_init_check(nullptr, nullptr)) return 1;
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "velquin", serve, nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1500, 940);
    gtk_window_set_title(GTK_WINDOW(window), "Velquin");
    GtkWidget* view = webkit_web_view_new_with_context(context);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "velquin://localhost/index.html");
    gtk_widget_show_all(window);
    gtk_main();
}
