/*
 * Routes calls from the web page to the application's commands. handle_page_command finds the name
 * in a fixed table, and each handler reads its named arguments, runs the command and turns its
 * Result into a resolve or reject on call.respond. Rows marked as tasks move the whole call into a
 * job on the app's task pool; the others finish before handle_page_command returns.
 */
#include "commands/page_commands.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "commands/link_commands.h"
#include "commands/restore.h"
#include "commands/save_file.h"
#include "shell/args.h"
#include "updater/update_commands.h"

namespace velquin::commands {
namespace {

using shell::Json;
using shell::PageCall;

// The application's own copy of the version it reports.
constexpr const char* kAppVersion = "0.1.20";

// A void result resolves with null.
void answer(const PageCall& call, Result<void> result) {
    if (result) {
        call.respond.resolve(nullptr);
    } else {
        call.respond.reject(result.error());
    }
}

// A cancelled dialog resolves with null rather than rejecting, so the page can tell a cancel from
// a failure.
void answer(const PageCall& call, Result<std::optional<std::string>> result) {
    if (!result) {
        call.respond.reject(result.error());
    } else if (*result) {
        call.respond.resolve(std::move(**result));
    } else {
        call.respond.resolve(nullptr);
    }
}

void answer(const PageCall& call, Result<Json> result) {
    if (result) {
        call.respond.resolve(std::move(*result));
    } else {
        call.respond.reject(result.error());
    }
}

// Each reads its arguments in the command table's order; the first that fails answers.
#define READ(var, reader, key)           \
    auto var = shell::reader(call, key); \
    if (!var) return call.respond.reject(var.error())

void open_url(PageCall& call) {
    READ(url, read_text, "url");
    answer(call, commands::open_url(*url));
}

void app_version(PageCall& call) {
    call.respond.resolve(kAppVersion);
}

void check_update(PageCall& call) {
    answer(call, updater::check_update());
}

void cancel_update(PageCall& call) {
    // Resolves as soon as cancel_update returns; there is no result to report.
    updater::cancel_update();
    call.respond.resolve(nullptr);
}

void pick_directory(PageCall& call) {
    // Both arguments may be absent; they are read in this order, so a bad title is rejected before
    // defaultDir is looked at.
    READ(title, read_optional_text, "title");
    READ(default_dir, read_optional_text, "defaultDir");
    answer(call, commands::pick_directory(*title, *default_dir));
}

void open_directory(PageCall& call) {
    READ(path, read_text, "path");
    answer(call, commands::open_directory(*path));
}

void install_update(PageCall& call) {
    READ(version, read_text, "version");
    answer(call, updater::install_update(*version));
}

void download_update(PageCall& call) {
    READ(url, read_text, "url");
    READ(sha256, read_text, "sha256");
    // Arguments are read as url, sha256, size, version; the first that fails rejects the call and
    // the rest are not read.
    READ(size, read_u64, "size");
    READ(version, read_text, "version");
    answer(call, updater::download_update(call.app, *url, *sha256, *size, *version));
}

void save_dialog_file(PageCall& call) {
    READ(filename, read_text, "filename");
    READ(data, read_text, "dataBase64");
    answer(call, commands::save_dialog_file(*filename, *data));
}

void restart_with_restore(PageCall& call) {
    READ(data_dir, read_text, "dataDir");
    answer(call, commands::restart_with_restore(call.app, *data_dir));
}

#undef READ

struct Command {
    std::string_view name;
    bool task;  // on the async task pool, else inline on the main thread
    void (*run)(PageCall&);
};

// Searched linearly by name and the first matching row wins; only check_update and download_update
// run on the task pool.
constexpr Command kCommands[] = {
    {"open_url", false, open_url},
    {"app_version", false, app_version},
    {"check_update", true, check_update},
    {"cancel_update", false, cancel_update},
    {"pick_directory", false, pick_directory},
    {"open_directory", false, open_directory},
    {"install_update", false, install_update},
    {"download_update", true, download_update},
    {"save_dialog_file", false, save_dialog_file},
    {"restart_with_restore", false, restart_with_restore},
};

}  // namespace

bool handle_page_command(PageCall& call) {
    for (const Command& command : kCommands) {
        if (command.name != call.command) continue;
        if (command.task) {
            // The handle is copied out before call is moved into the task, so spawn_task is not
            // reached through a moved-from call.
            shell::AppHandle app = call.app;
            // The task owns the PageCall from here on; after this branch the caller's call is
            // moved-from.
            app.spawn_task([call = std::move(call), run = command.run]() mutable { run(call); });
        } else {
            command.run(call);
        }
        return true;
    }
    // false tells the caller that the name is none of these commands.
    return false;
}

}  // namespace velquin::commands
