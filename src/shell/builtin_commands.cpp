// The shell's own commands behind "plugin:<group>|<command>" names; each group answers its
// own. A granted name that no group knows says that this shell does not provide it.
#include <string>
#include <string_view>

#include "shell/args.h"
#include "shell/bridge_texts.h"
#include "shell/builtin_groups.h"
#include "shell/path_commands.h"

namespace velquin::shell {

void run_builtin(BuiltinState& state, const BuiltinCaller& caller, const PageCall& call) {
    std::string_view name = call.command;
    // The group runs up to and including the first '|', e.g. "plugin:app|version" gives
    // "plugin:app|" and "version". With no '|', npos + 1 wraps to 0, the group is empty and no
    // branch runs.
    std::string_view group = name.substr(0, name.find('|') + 1);
    std::string_view rest = name.substr(group.size());
    bool done = false;
    if (group == "plugin:app|") {
        done = run_app_group(state, caller, rest, call);
    } else if (group == "plugin:window|") {
        done = run_window_group(state, caller, rest, call);
    } else if (group == "plugin:webview|") {
        done = run_webview_group(state, caller, rest, call);
    } else if (group == "plugin:path|") {
        // A fresh path context is built from the identifier on every path call.
        done = run_path_command(rest, call,
                                process_path_context(state.host.context().identity.identifier));
    } else if (group == "plugin:image|") {
        done = run_image_group(state, caller, rest, call);
    } else if (group == "plugin:resources|") {
        done = run_resources_group(state, caller, rest, call);
    } else if (group == "plugin:menu|") {
        done = run_menu_group(state, caller, rest, call);
    } else if (group == "plugin:tray|") {
        done = run_tray_group(state, caller, rest, call);
    }
    // Both an unknown group and a command its group does not know end in this reply.
    if (!done) call.respond.reject("Command " + call.command + " is not provided by this shell");
}

Result<std::string> target_window_label(BuiltinState& state, const BuiltinCaller& caller,
                                        const PageCall& call) {
    auto label = read_optional_text(call, "label");
    if (!label) return std::move(label).take_error();
    // A named label must be an open window. Otherwise the caller's window is used if it is still
    // open, else the call gets the window-closed text; a label that is not a string fails in the
    // read.
    if (*label) {
        if (!state.host.window(**label)) {
            return make_error("no window has the label `" + **label + "`");
        }
        return **label;
    }
    if (caller.window && state.host.window(*caller.window)) return *caller.window;
    return make_error(texts::kWindowClosed);
}

Result<std::unique_ptr<NativeWindow>> target_window(BuiltinState& state,
                                                    const BuiltinCaller& caller,
                                                    const PageCall& call) {
    auto label = target_window_label(state, caller, call);
    if (!label) return std::move(label).take_error();
    return state.host.window(*label);
}

Json size_json(const ScreenRect& r) {
    // The "width"/"height" and "x"/"y" keys make up the page's size and position objects.
    return {{"width", r.width}, {"height", r.height}};
}

Json position_json(const ScreenRect& r) {
    return {{"x", r.x}, {"y", r.y}};
}

const std::shared_ptr<const Image>& app_icon(BuiltinState& state) {
    // Built on first use by copying the context's default window icon, then kept in
    // `state.app_icon`; the returned reference is to that member.
    if (!state.app_icon) {
        const auto& icon = state.host.context().default_window_icon;
        auto made = std::make_shared<Image>();
        made->width = icon.width;
        made->height = icon.height;
        made->rgba.assign(icon.rgba.begin(), icon.rgba.end());
        state.app_icon = std::move(made);
    }
    return state.app_icon;
}

}  // namespace velquin::shell
