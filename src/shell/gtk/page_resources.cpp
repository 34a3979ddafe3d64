// Resource ids of page sessions, and the resources group.
#include "shell/gtk/page_resources.h"

#include "shell/args.h"
#include "shell/gtk/menu_bars.h"
#include "shell/gtk/menu_model.h"

namespace velquin::shell {

ResourceOwner owner_of(const BridgeState& bridge, const Caller& caller) {
    auto view = bridge.views.find(caller.view);
    return ResourceOwner{caller.view, view == bridge.views.end() ? 0 : view->second.document,
                         caller.origin};
}

void release_page_resources(BridgeState& bridge, WebKitWebView* view) {
    auto released = bridge.resources.release_view(view);
    remove_menu_bars_of(bridge, view);
    // Tray icons and menus go with the last reference, here.
    released.clear();
}

bool resources_command(BridgeState& bridge, const Caller& caller, std::string_view name,
                       const PageCall& call) {
    if (name != "close") return false;
    auto rid = read_u64(call, "rid");
    if (!rid) {
        call.respond.reject(rid.error());
        return true;
    }
    const ResourceOwner owner = owner_of(bridge, caller);
    std::vector<std::uint64_t> with_it;
    if (auto menu = bridge.resources.find_as<MenuNode>(owner, *rid, "a menu"))
        with_it = inline_item_ids(**menu);
    auto closed = bridge.resources.close(owner, *rid);
    if (!closed) {
        call.respond.reject(closed.error());
        return true;
    }
    for (const std::uint64_t id : with_it) (void)bridge.resources.close(owner, id);
    call.respond.resolve(nullptr);
    return true;
}

}  // namespace velquin::shell
