// The shell's own commands: the event group is the transport's own, the others are the
// built-in groups'.
#include "shell/gtk/app_state.h"
#include "shell/gtk/bridge_state.h"
#include "shell/gtk/page_resources.h"

namespace velquin::shell {

void run_built_in(BridgeState& bridge, const Caller& caller, PageCall& call) {
    std::string_view name = call.command;
    if (name == "plugin:event|listen") return event_listen(bridge, caller, call);
    if (name == "plugin:event|unlisten") return event_unlisten(bridge, caller, call);
    if (name == "plugin:event|emit") return event_emit(bridge, call, false);
    if (name == "plugin:event|emit_to") return event_emit(bridge, call, true);
    auto view = bridge.views.find(caller.view);
    BuiltinCaller who{owner_of(bridge, caller), std::nullopt};
    if (view != bridge.views.end() && bridge.app->has_window(view->second.label)) {
        who.window = view->second.label;
    }
    run_builtin(*bridge.builtins, who, call);
}

}  // namespace velquin::shell
