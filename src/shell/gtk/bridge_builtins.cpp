// The shell's own commands behind "plugin:<group>|<command>" names; each group answers its
// own. A granted name that no group knows says that this shell does not provide it.
#include <string>
#include <string_view>

#include "shell/gtk/app_state.h"
#include "shell/gtk/bridge_state.h"
#include "shell/gtk/builtin_groups.h"
#include "shell/gtk/page_resources.h"
#include "shell/path_commands.h"

namespace velquin::shell {

void run_built_in(BridgeState& bridge, const Caller& caller, PageCall& call) {
    const std::string& command = call.command;
    std::string_view name = command;
    if (name == "plugin:event|listen") return event_listen(bridge, caller, call);
    if (name == "plugin:event|unlisten") return event_unlisten(bridge, caller, call);
    if (name == "plugin:event|emit") return event_emit(bridge, call, false);
    if (name == "plugin:event|emit_to") return event_emit(bridge, call, true);

    std::string_view group = name.substr(0, name.find('|') + 1);
    std::string_view rest = name.substr(group.size());
    if (group == "plugin:app|") return run_app_command(bridge, caller, rest, call);
    if (group == "plugin:window|") return run_window_command(bridge, caller, rest, call);
    if (group == "plugin:webview|") return run_webview_command(bridge, caller, rest, call);
    if (group == "plugin:path|" &&
        run_path_command(rest, call,
                         process_path_context(bridge.app->context.identity.identifier))) {
        return;
    }
    if (group == "plugin:image|" && image_command(bridge, caller, rest, call)) return;
    if (group == "plugin:resources|" && resources_command(bridge, caller, rest, call)) return;
    if (group == "plugin:menu|" && menu_command(bridge, caller, rest, call)) return;
    if (group == "plugin:tray|" && tray_command(bridge, caller, rest, call)) return;
    call.respond.reject("Command " + command + " is not provided by this shell");
}

}  // namespace velquin::shell
