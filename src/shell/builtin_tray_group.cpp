// The tray group: status icons made by the page, under resource ids.
#include <algorithm>
#include <memory>
#include <string>

#include "shell/args.h"
#include "shell/builtin_groups.h"
#include "shell/menu_model.h"
#include "shell/tray_icon.h"

namespace velquin::shell {
namespace {

// Per-call context for one tray command: the shared built-in state, the calling page's resource
// owner (every lookup and add is made under it), and the call whose responder fail rejects and
// done resolves with null.
struct TrayCall {
    BuiltinState& state;
    ResourceOwner owner;
    const PageCall& call;

    void fail(const std::string& text) const { call.respond.reject(text); }
    void done() const { call.respond.resolve(nullptr); }
};

// Scans only this owner's resources for a TrayIcon with the given id and returns its resource id
// and pointer. {0, nullptr} means none, so callers test the pointer. Ids are therefore unique per
// owner, not across pages.
std::pair<std::uint64_t, std::shared_ptr<TrayIcon>> find_by_id(TrayCall& t, const std::string& id) {
    for (auto& [rid, resource] : t.state.resources.of_owner(t.owner)) {
        auto tray = std::dynamic_pointer_cast<TrayIcon>(resource);
        if (tray && tray->id == id) return {rid, tray};
    }
    return {0, nullptr};
}

// Null is a valid answer meaning no image. A negative number, a fraction or a string is refused.
// Any other number must name an Image of this owner: 7 looks up resource 7 as an image.
Result<std::shared_ptr<Image>> read_icon(TrayCall& t, const Json& value) {
    if (value.is_null()) return std::shared_ptr<Image>();
    if (!value.is_number_unsigned()) {
        return invalid_arg(t.call, "icon", "expected the resource id of an image or null");
    }
    return t.state.resources.find_as<Image>(t.owner, value.get<std::uint64_t>(), "an image");
}

// Same rules as read_icon, for a menu, plus two checks on a found menu: a node reporting no items
// is refused, and so is one whose count_items is above kMaxMenuItems.
Result<std::shared_ptr<MenuNode>> read_menu(TrayCall& t, const Json& value) {
    if (value.is_null()) return std::shared_ptr<MenuNode>();
    if (!value.is_number_unsigned()) {
        return invalid_arg(t.call, "menu", "expected the resource id of a menu or null");
    }
    auto menu = t.state.resources.find_as<MenuNode>(t.owner, value.get<std::uint64_t>(), "a menu");
    if (menu && !(*menu)->has_items()) return make_error("a tray icon's menu must be a menu");
    if (menu && count_items(**menu) > kMaxMenuItems) return make_error(std::string(kTooManyItems));
    return menu;
}

// The options every setter shares with `new`; each is applied only when given.
Result<void> apply(TrayCall& t, NativeTray& tray, const Json& options) {
    // A null icon is skipped rather than cleared, so in tray_new the native tray keeps the icon it
    // was made with. A failing set_icon returns before the menu, tooltip or title are touched.
    if (options.contains("icon") && !options["icon"].is_null()) {
        auto icon = read_icon(t, options["icon"]);
        if (!icon) return std::move(icon).take_error();
        if (auto set = tray.set_icon(std::move(*icon)); !set) return set;
    }
    // Unlike the icon, a null menu is passed on as an empty pointer.
    if (options.contains("menu")) {
        auto menu = read_menu(t, options["menu"]);
        if (!menu) return std::move(menu).take_error();
        tray.set_menu(*menu);
    }
    // Options are applied in order with no undo: if the title is invalid, an icon, menu and
    // tooltip given with it stay set.
    for (const char* key : {"tooltip", "title"}) {
        if (!options.contains(key)) continue;
        const Json& value = options[key];
        if (!value.is_null() && !value.is_string()) {
            return invalid_arg(t.call, key, "expected a string or null");
        }
        // Null clears the text: {"title": null} calls set_title with an empty string.
        std::string text = value.is_string() ? value.get<std::string>() : "";
        std::string_view which = key;
        if (which == "tooltip") {
            tray.set_tooltip(text);
        } else {
            tray.set_title(text);
        }
    }
    return {};
}

// Events from the icon go to the page that made it, with the icon's id first.
std::function<void(Json)> events_of(BuiltinState& state, const std::shared_ptr<TrayIcon>& tray) {
    // The callback holds only weak references, so it keeps neither the state nor the icon alive.
    // An event arriving after either is gone is dropped.
    return [weak_state = state.weak_from_this(), weak_tray = std::weak_ptr<TrayIcon>(tray)](
               Json payload) {
        auto alive = weak_state.lock();
        auto icon = weak_tray.lock();
        if (!alive || !icon) return;
        // The id is read at delivery, so once an icon made without an id has been added, its
        // events carry its resource id's text.
        Json event = {{"id", icon->id}};
        for (auto& [key, value] : payload.items()) event[key] = std::move(value);
        alive->host.deliver(icon->owner, "tray-icon-event", event);
    };
}

// Checks the arguments and the id's uniqueness before making anything, and adds the icon as a
// resource only after apply succeeds, so a failing option leaves no rid. Example: an icon made
// without an id and given rid 12 gets id "12", so a later new with id "12" from the same page
// fails as a duplicate.
void tray_new(TrayCall& t) {
    static const Json kNoOptions = Json::object();
    // Non-object arguments count as no options. The static empty object outlives the call, so the
    // reference stays valid.
    const Json& options = t.call.args.is_object() ? t.call.args : kNoOptions;
    auto id = read_optional_text(t.call, "id");
    if (!id) return t.fail(id.error());
    auto dir = read_optional_text(t.call, "tempDirPath");
    if (!dir) return t.fail(dir.error());
    if (*id && find_by_id(t, **id).second) {
        return t.fail("a tray icon with the id `" + **id + "` exists already");
    }
    auto tray = std::make_shared<TrayIcon>();
    tray->id = id->value_or("");
    auto native = t.state.host.make_tray(app_icon(t.state),
                                         dir->value_or(t.state.host.default_tray_icon_dir()),
                                         events_of(t.state, tray));
    if (!native) return t.fail(native.error());
    tray->native = std::move(*native);
    if (auto applied = apply(t, *tray->native, options); !applied) return t.fail(applied.error());
    std::uint64_t rid = t.state.resources.add(t.owner, tray);
    // No id of its own: its resource id's text, as for menus.
    if (tray->id.empty()) tray->id = std::to_string(rid);
    t.call.respond.resolve({{"rid", rid}, {"id", tray->id}});
}

}  // namespace

// Returns false only for names this group does not know. For every other name the call has been
// answered, or, for an accepted set_icon, handed to the native tray to answer.
bool run_tray_group(BuiltinState& state, const BuiltinCaller& caller, std::string_view what,
                    const PageCall& call) {
    TrayCall t{state, caller.owner, call};
    if (what == "new") {
        tray_new(t);
        return true;
    }
    if (what == "get_by_id" || what == "remove_by_id") {
        auto id = read_text(call, "id");
        if (!id) {
            t.fail(id.error());
            return true;
        }
        auto [rid, tray] = find_by_id(t, *id);
        if (what == "get_by_id") {
            call.respond.resolve(tray ? Json(rid) : Json(nullptr));
        } else if (!tray) {
            t.fail("there is no tray icon with the id `" + *id + "`");
        } else {
            (void)state.resources.close(t.owner, rid);
            t.done();
        }
        return true;
    }
    static constexpr std::string_view kSetters[] = {"set_icon",
                                                    "set_menu",
                                                    "set_tooltip",
                                                    "set_title",
                                                    "set_visible",
                                                    "set_temp_dir_path",
                                                    "set_icon_as_template",
                                                    "set_icon_with_as_template",
                                                    "set_show_menu_on_left_click"};
    if (std::find(std::begin(kSetters), std::end(kSetters), what) == std::end(kSetters)) {
        return false;
    }
    // Each setter first needs `rid`, which must name a tray icon of this owner.
    auto rid = read_u64(call, "rid");
    if (!rid) {
        t.fail(rid.error());
        return true;
    }
    auto tray = state.resources.find_as<TrayIcon>(t.owner, *rid, "a tray icon");
    if (!tray) {
        t.fail(tray.error());
        return true;
    }
    Result<void> outcome;
    if (what == "set_icon" || what == "set_icon_with_as_template") {
        // Template images are another desktop's idea; here the icon is shown as it is.
        auto icon = read_icon(t, arg_or_null(call, "icon"));
        // Unlike apply, a null icon here falls back to the application's icon. set_icon_later
        // takes the responder and answers itself, hence the early return before done.
        if (!icon) {
            outcome = std::move(icon).take_error();
        } else {
            (*tray)->native->set_icon_later(*icon ? std::move(*icon) : app_icon(state),
                                            call.respond);
            return true;
        }
    } else if (what == "set_menu" || what == "set_tooltip" || what == "set_title") {
        // Strips "set_" (set_tooltip gives key tooltip) and reuses apply's checks on a one-key
        // options object. A missing argument becomes null, which clears the menu, tooltip or
        // title.
        std::string key(what.substr(4));
        Json options = {{key, arg_or_null(call, key)}};
        outcome = apply(t, *(*tray)->native, options);
    } else if (what == "set_visible") {
        auto visible = read_bool(call, "visible");
        if (!visible) {
            outcome = std::move(visible).take_error();
        } else {
            (*tray)->native->set_visible(*visible);
        }
    } else if (what == "set_temp_dir_path") {
        // A missing or null path goes back to the host's default tray icon directory.
        auto path = read_optional_text(call, "path");
        if (!path) {
            outcome = std::move(path).take_error();
        } else {
            outcome = (*tray)->native->set_icon_dir(
                path->value_or(state.host.default_tray_icon_dir()));
        }
    } else if (what == "set_icon_as_template") {
        // Only the flag's type is checked; a valid call changes nothing and resolves.
        auto flag = read_bool(call, "asTemplate");
        if (!flag) outcome = std::move(flag).take_error();
    } else {  // set_show_menu_on_left_click: the tray host opens the menu on a click anyway
        auto flag = read_bool(call, "onLeft");
        if (!flag) outcome = std::move(flag).take_error();
    }
    if (!outcome) {
        t.fail(outcome.error());
    } else {
        t.done();
    }
    return true;
}

}  // namespace velquin::shell
