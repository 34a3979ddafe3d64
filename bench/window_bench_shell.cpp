// The shell as the program builds it (context, page host, profile, window "main"), without
// the backend: reports when the loading page has finished loading in window "main".
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

#include "config/app_context.h"
#include "config/built_in_pages.h"
#include "shell/gtk/app_state.h"
#include "shell/shell.h"
#include "window_bench_report.h"

namespace {

void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    velquin::bench::report_loaded();
    std::_Exit(0);
}

}  // namespace

int main() {
    using namespace velquin;
    config::BuiltInPages pages(config::built_in_page_table());
    shell::Builder builder;
    builder.setup([](const shell::AppHandle& app) -> Result<void> {
        auto main_window = shell::state_of(app)->find_window("main");
        if (!main_window) return make_error("no window main");
        g_signal_connect(main_window->view, "load-changed", G_CALLBACK(on_load), nullptr);
        return {};
    });
    builder.web_extension_dir(VELQUIN_WEB_EXTENSION_DIR);
    auto app = builder.build(config::build_app_context(pages));
    if (!app) {
        std::fprintf(stderr, "%s\n", app.error().c_str());
        return 1;
    }
    app->run({});
}
