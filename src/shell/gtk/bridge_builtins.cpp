// The shell's own commands behind "plugin:" names; a group with a dispatcher of its own
// answers every call to its names.
#include <string>
#include <string_view>

#include "shell/gtk/app_state.h"
#include "shell/gtk/bridge_state.h"
#include "shell/gtk/page_resources.h"

namespace velquin::shell {
namespace {

// The web-view shell is built with the application and carries its version.
constexpr const char* kShellVersion = "0.1.20";

}  // namespace

void run_built_in(BridgeState& bridge, const Caller& caller, const std::string& command,
                  const Json& args, const Responder& respond) {
    PageCall call{command, args, bridge.app->handle(), respond};
    const auto& identity = bridge.app->context.identity;
    std::string_view name = command;
    if (name == "plugin:event|listen") return event_listen(bridge, caller, call);
    if (name == "plugin:event|unlisten") return event_unlisten(bridge, caller, call);
    if (name == "plugin:event|emit") return event_emit(bridge, call, false);
    if (name == "plugin:event|emit_to") return event_emit(bridge, call, true);
    if (name == "plugin:app|version") return respond.resolve(identity.version);
    if (name == "plugin:app|name") return respond.resolve(identity.product_name);
    if (name == "plugin:app|identifier") return respond.resolve(identity.identifier);
    if (name == "plugin:app|" + std::string(config::kShellVersionCommand)) {
        return respond.resolve(kShellVersion);
    }
    if (image_command(bridge, caller, name, call)) return;
    if (resources_command(bridge, caller, name, call)) return;
    if (menu_command(bridge, caller, name, call)) return;
    if (tray_command(bridge, caller, name, call)) return;
    respond.reject("Command " + command + " is not provided by this shell");
}

}  // namespace velquin::shell
