// The webview group: where each window's web view sits, and the engine's developer tools.
#include "shell/builtin_groups.h"

namespace velquin::shell {

bool run_webview_group(BuiltinState& state, const BuiltinCaller& caller, std::string_view name,
                       const PageCall& call) {
    if (name == "get_all_webviews") {
        Json all = Json::array();
        // One web view per window, named after it.
        for (const auto& label : state.host.window_labels()) {
            all.push_back({{"label", label}, {"windowLabel", label}});
        }
        call.respond.resolve(std::move(all));
        return true;
    }
    auto window = target_window(state, caller, call);
    if (!window) {
        call.respond.reject(window.error());
        return true;
    }
    if (name == "webview_position") {
        call.respond.resolve(position_json((*window)->web_view()));
    } else if (name == "webview_size") {
        call.respond.resolve(size_json((*window)->web_view()));
    } else if (name == "internal_toggle_devtools") {
        (*window)->toggle_devtools();
        call.respond.resolve(nullptr);
    } else {
        return false;
    }
    return true;
}

}  // namespace velquin::shell
