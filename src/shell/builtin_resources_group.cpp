// The resources group, and what goes when a page's document goes.
#include "shell/args.h"
#include "shell/builtin_groups.h"

namespace velquin::shell {
void release_page(BuiltinState& state, const void* view) {
    auto released = state.resources.release_view(view);
    state.app_events.erase(view);
    remove_menu_bars_of(state, view);
    // Tray icons and menus go with the last reference, here.
    released.clear();
}

bool run_resources_group(BuiltinState& state, const BuiltinCaller& caller, std::string_view name,
                         const PageCall& call) {
    if (name != "close") return false;
    auto rid = read_u64(call, "rid");
    if (!rid) {
        call.respond.reject(rid.error());
        return true;
    }
    std::vector<std::uint64_t> with_it;
    if (auto menu = state.resources.find_as<MenuNode>(caller.owner, *rid, "a menu"))
        with_it = inline_item_ids(**menu);
    auto closed = state.resources.close(caller.owner, *rid);
    if (!closed) {
        call.respond.reject(closed.error());
        return true;
    }
    for (const std::uint64_t id : with_it) (void)state.resources.close(caller.owner, id);
    call.respond.resolve(nullptr);
    return true;
}

}  // namespace velquin::shell
