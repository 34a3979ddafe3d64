// The shell as the program builds it (context, page host, profile, window "main"), without
// the backend: window "main" shows the loading page until the process is ended.
#include <cstdio>

#include "config/app_context.h"
#include "config/built_in_pages.h"
#include "shell/shell.h"

int main() {
    using namespace velquin;
    config::BuiltInPages pages(config::built_in_page_table());
    shell::Builder builder;
    builder.web_extension_dir(VELQUIN_WEB_EXTENSION_DIR);
    auto app = builder.build(config::build_app_context(pages));
    if (!app) {
        std::fprintf(stderr, "%s\n", app.error().c_str());
        return 1;
    }
    app->run({});
}
