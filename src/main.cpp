// Entry point: single-instance guard, then the shell with the program's hooks.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "commands/page_commands.h"
#include "config/app_context.h"
#include "config/built_in_pages.h"
#include "instance_guard.h"
#include "log/log.h"
#include "platform/fs.h"
#include "platform/thread.h"
#include "shell/shell.h"
#include "supervisor/event_hooks.h"
#include "supervisor/startup.h"
#include "updater/update_commands.h"

namespace {

// Stack size, 8 MiB, for the thread that builds the application context.
constexpr std::size_t kContextStack = 8 * 1024 * 1024;

}  // namespace

int main() {
    using namespace velquin;

    // Runs before anything else, so a second start ends before it builds hooks, pages or context.
    if (auto code = single_instance_exit()) return *code;

    supervisor::stop_other_children_first(updater::cancel_update);
    shell::Builder builder;
    builder.page_command_handler(commands::handle_page_command)
        .setup(supervisor::on_setup)
        .window_event(supervisor::on_window_event)
        .end_request(supervisor::on_end_request);

    config::BuiltInPages pages(config::built_in_page_table(),
                               platform::path_to_utf8_lossy(log::log_file_path()));
    std::optional<config::AppContext> context;
    // The context is built on its own thread with that stack and joined before going on; a failed
    // join and a build that left context empty both end with 101.
    auto joined =
        platform::run_and_join(kContextStack, [&] { context = config::build_app_context(pages); });
    if (!joined || !context) {
        std::string reason = joined ? std::string("没有得到结果") : joined.error();
        std::fprintf(stderr, "构建应用上下文失败：%s\n", reason.c_str());
        return 101;
    }

    // The context is moved into the app; the hooks registered on the builder above go with it.
    auto app = builder.build(std::move(*context));
    if (!app) {
        std::fprintf(stderr, "构建应用失败：%s\n", app.error().c_str());
        return 1;
    }
    // If run returns, main ends and returns 0, as C++ gives main.
    app->run(supervisor::on_run_event);
}
