/*
 * Answers the page's path commands. run_path_command checks the name against a fixed list. answer
 * reads the arguments and dispatches to the path rules in the context's style, and answer_with
 * sends either the result or the first argument error. The context carries the process's current
 * folder for resolve and the application folders for resolve_directory; process_path_context fills
 * it from the running process.
 */
#include "shell/path_commands.h"

#include <utility>

#include "platform/env.h"
#include "platform/fs.h"
#include "shell/args.h"

namespace velquin::shell {
namespace {

Result<Json> resolve_directory(const PageCall& call, const PathContext& context) {
    auto directory = read_text(call, "directory");
    if (!directory) return std::move(directory).take_error();
    auto below = read_optional_path(call, "path");
    if (!below) return std::move(below).take_error();
    auto base = base_directory(*directory, context.folders);
    if (!base) return std::move(base).take_error();
    // The conversion is lossy, so a folder name that is not valid UTF-8 still yields a text.
    std::string text = platform::path_to_utf8_lossy(*base);
    // With no "path", or an empty one, the answer is the base folder alone; otherwise the path is
    // joined onto it, and join also normalises.
    if (!*below || (*below)->empty()) return Json(text);
    return Json(paths::join(context.style, {text, **below}));
}

// One path argument in, one answer out.
template <class Rule>
Result<Json> on_path(const PageCall& call, Rule rule) {
    auto path = read_path(call, "path");
    if (!path) return std::move(path).take_error();
    return Json(rule(*path));
}

Result<Json> answer(std::string_view name, const PageCall& call, const PathContext& context) {
    const auto style = context.style;
    if (name == "basename") {
        auto path = read_path(call, "path");
        if (!path) return std::move(path).take_error();
        auto ext = read_optional_path(call, "ext");
        if (!ext) return std::move(ext).take_error();
        // With no "ext", nothing is cut from the name.
        return Json(paths::basename(style, *path, ext->value_or("")));
    }
    if (name == "dirname") {
        return on_path(call, [&](const std::string& p) { return paths::dirname(style, p); });
    }
    if (name == "extname") {
        return on_path(call, [&](const std::string& p) { return paths::extname(style, p); });
    }
    if (name == "is_absolute") {
        return on_path(call, [&](const std::string& p) { return paths::is_absolute(style, p); });
    }
    if (name == "normalize") {
        return on_path(call, [&](const std::string& p) { return paths::normalize(style, p); });
    }
    // Both commands read the "paths" list first, so a bad list is refused before either rule runs.
    if (name == "join" || name == "resolve") {
        auto parts = read_path_list(call, "paths");
        if (!parts) return std::move(parts).take_error();
        if (name == "join") return Json(paths::join(style, *parts));
        return Json(paths::resolve(style, *parts, context.current_dir));
    }
    // Only "resolve_directory" reaches here, since run_path_command admits only the listed names.
    return resolve_directory(call, context);
}

}  // namespace

PathContext process_path_context(std::string identifier) {
    PathContext context;
    // current_dir stays empty when the current folder cannot be read.
    if (auto cwd = platform::current_dir())
        context.current_dir = platform::path_to_utf8_lossy(*cwd);
    context.folders = process_app_folders(std::move(identifier));
    return context;
}

bool run_path_command(std::string_view name, const PageCall& call, const PathContext& context) {
    static constexpr std::string_view kNames[] = {
        "basename", "dirname",   "extname", "is_absolute",
        "join",     "normalize", "resolve", "resolve_directory"};
    bool known = false;
    // An unknown name returns false without answering and leaves the call to the caller.
    for (auto n : kNames) known = known || n == name;
    if (!known) return false;
    answer_with(call, answer(name, call, context));
    return true;
}

}  // namespace velquin::shell
