// The menu group: menus and menu items built by the page, shown as menu bars, context menus
// and tray icon menus. A click on an item sends "menu-item-click" to the page that made it.
#include <memory>
#include <string>

#include "shell/args.h"
#include "shell/builtin_groups.h"
#include "shell/menu_model.h"

namespace velquin::shell {
namespace {

// Deeper nesting in one call is refused; menus that deep are unusable anyway.
constexpr int kMaxNesting = 16;

using NodePtr = std::shared_ptr<MenuNode>;

// Bundles what every menu command needs: the shared state, the caller's owner under which resource
// ids are looked up and handed out, and the call to answer.
struct MenuCall {
    BuiltinState& state;
    ResourceOwner owner;
    const PageCall& call;

    // Rejects the call; handlers return right after it, so each call gets one answer.
    void fail(const std::string& text) const { call.respond.reject(text); }
};

// Reuses the stored rid only while the table still maps it, for this owner, to this very node.
// Otherwise the node is added again and its rid is overwritten. For example, a node the page has
// closed, or one held under another owner, gets a fresh id.
std::uint64_t hand_out(MenuCall& m, const NodePtr& node) {
    if (node->rid) {
        auto held = m.state.resources.find(m.owner, node->rid);
        if (held && held->get() == node.get()) return node->rid;
    }
    node->rid = m.state.resources.add(m.owner, node);
    return node->rid;
}

Json reference(MenuCall& m, const NodePtr& node) {
    std::uint64_t rid = hand_out(m, node);
    // Marks the node as handed to the page before describing it by rid, id and kind name.
    node->handed = true;
    return {{"rid", rid}, {"id", node->id}, {"kind", kind_name(node->kind)}};
}

Result<NodePtr> find_node(MenuCall& m, std::uint64_t rid, std::string_view what) {
    return m.state.resources.find_as<MenuNode>(m.owner, rid, what);
}

Result<NodePtr> read_node(MenuCall& m, std::string_view key, std::string_view what) {
    auto rid = read_u64(m.call, key);
    if (!rid) return std::move(rid).take_error();
    return find_node(m, *rid, what);
}

// Any node with items counts as a menu here, so a Submenu passes as well as a Menu. A node without
// items is refused, and the error names its rid.
Result<NodePtr> read_menu(MenuCall& m) {
    auto node = read_node(m, "rid", "a menu");
    if (node && !(*node)->has_items()) {
        return make_error("resource id " + std::to_string((*node)->rid) +
                          " is a menu item, not a menu");
    }
    return node;
}

Error bad(const std::string& where, const std::string& why) {
    return make_error("invalid menu " + where + ": " + why);
}

// Declared ahead because item_entry and make_node call each other for nested items.
Result<NodePtr> make_node(MenuCall& m, const Json& given, MenuKind kind, int depth);

// An entry of `items`: the resource id of an item, or the options of a new one.
Result<NodePtr> item_entry(MenuCall& m, const Json& entry, int depth) {
    // A bare unsigned number names an existing node of this owner, and any kind but Menu may be
    // placed.
    if (entry.is_number_unsigned()) {
        auto node = find_node(m, entry.get<std::uint64_t>(), "a menu item");
        if (node && (*node)->kind == MenuKind::Menu) {
            return bad("item", "a menu cannot stand inside another; use a Submenu");
        }
        return node;
    }
    if (!entry.is_object()) return bad("item", "expected a resource id or the options of an item");
    // Without an explicit kind, the kind is guessed from the keys in this order: items gives
    // Submenu, checked gives Check, item gives Predefined, icon gives Icon, and otherwise it is a
    // plain item. For example, {text, checked, icon} becomes a Check, because checked is tested
    // before icon.
    MenuKind kind = MenuKind::Item;
    if (auto k = entry.find("kind"); k != entry.end()) {
        auto named = k->is_string() ? kind_from_name(k->get<std::string>()) : std::nullopt;
        if (!named || *named == MenuKind::Menu) {
            return bad("item",
                       "`kind` must be one of Submenu, MenuItem, Check, Icon, Separator, "
                       "Predefined");
        }
        kind = *named;
    } else if (entry.contains("items")) {
        kind = MenuKind::Submenu;
    } else if (entry.contains("checked")) {
        kind = MenuKind::Check;
    } else if (entry.contains("item")) {
        kind = MenuKind::Predefined;
    } else if (entry.contains("icon")) {
        kind = MenuKind::Icon;
    }
    // Depth grows by one per nested entry, so make_node can stop runaway nesting. made_inline
    // marks nodes built inside this call rather than passed by rid.
    auto node = make_node(m, entry, kind, depth + 1);
    if (node) (*node)->made_inline = true;
    return node;
}

Result<std::vector<NodePtr>> item_entries(MenuCall& m, const Json& items, int depth) {
    std::vector<NodePtr> out;
    // Missing or null items mean no items, not an error.
    if (items.is_null()) return out;
    if (!items.is_array()) return bad("items", "expected an array");
    for (const Json& entry : items) {
        auto node = item_entry(m, entry, depth);
        // The first bad entry fails the whole list. Nodes made before it are dropped, and none of
        // them has a rid yet.
        if (!node) return std::move(node).take_error();
        out.push_back(std::move(*node));
    }
    return out;
}

Result<std::shared_ptr<Image>> icon_of(MenuCall& m, const Json& value) {
    // Null gives an empty image pointer, which clears the icon.
    if (value.is_null()) return std::shared_ptr<Image>();
    if (!value.is_number_unsigned()) return bad("icon", "expected the resource id of an image");
    return m.state.resources.find_as<Image>(m.owner, value.get<std::uint64_t>(), "an image");
}

// Reads an optional bool or string option. A missing or null key gives an empty optional; a value
// of the wrong type gives an error naming the key and the expected type.
template <class T>
Result<std::optional<T>> field(const Json& options, const char* key, const char* type) {
    auto it = options.find(key);
    if (it == options.end() || it->is_null()) return std::optional<T>();
    bool fits = false;
    if constexpr (std::is_same_v<T, bool>) fits = it->is_boolean();
    if constexpr (std::is_same_v<T, std::string>) fits = it->is_string();
    if (!fits) return bad(std::string("`") + key + "`", std::string("expected ") + type);
    return std::optional<T>(it->get<T>());
}

Result<NodePtr> make_node(MenuCall& m, const Json& given, MenuKind kind, int depth) {
    // The top level is depth 0, so entries down to 16 levels below it are accepted and a 17th
    // level is refused.
    if (depth > kMaxNesting) return bad("items", "nested deeper than 16 levels");
    if (!given.is_null() && !given.is_object()) return bad("options", "expected an object");
    // Null options read as an empty object, so every field falls back to the node's defaults.
    static const Json kNoOptions = Json::object();
    const Json& options = given.is_null() ? kNoOptions : given;
    NodePtr node;
    // A predefined item is built from its standard name with the product name passed along. Its
    // other options are then applied on top, as for any other node.
    if (kind == MenuKind::Predefined) {
        auto which = field<std::string>(options, "item", "a string");
        if (!which) return std::move(which).take_error();
        auto standard = *which ? standard_item_from_name(**which) : std::nullopt;
        if (!standard) {
            return bad("`item`",
                       "expected one of Undo, Redo, Cut, Copy, Paste, SelectAll, "
                       "Minimize, Maximize, Fullscreen, CloseWindow, About, Separator");
        }
        node = make_standard_item(*standard, m.state.host.context().identity.product_name);
    } else {
        node = std::make_shared<MenuNode>();
        node->kind = kind;
    }
    // Every node keeps a weak link to the state rather than owning it.
    node->state = m.state.weak_from_this();
    auto id = field<std::string>(options, "id", "a string");
    auto text = field<std::string>(options, "text", "a string");
    auto enabled = field<bool>(options, "enabled", "a boolean");
    auto checked = field<bool>(options, "checked", "a boolean");
    auto accelerator = field<std::string>(options, "accelerator", "a string");
    // All fields are read first and then checked in this order. With several bad fields, the error
    // reported is the one for the first of id, text, enabled, checked and accelerator.
    if (!id) return std::move(id).take_error();
    if (!text) return std::move(text).take_error();
    if (!enabled) return std::move(enabled).take_error();
    if (!checked) return std::move(checked).take_error();
    if (!accelerator) return std::move(accelerator).take_error();
    if (*text) node->text = **text;
    if (*enabled) node->enabled = **enabled;
    if (*checked) node->checked = **checked;
    if (*accelerator) {
        // An accelerator text that does not parse fails the whole call.
        auto parsed = parse_accelerator(**accelerator);
        if (!parsed) return std::move(parsed).take_error();
        node->accelerator = *parsed;
    }
    // The icon is applied only when the key is present; null there clears it, and any value that
    // is not an image rid fails.
    if (auto icon = options.find("icon"); icon != options.end()) {
        auto image = icon_of(m, *icon);
        if (!image) return std::move(image).take_error();
        set_menu_icon(*node, *image);
    }
    // Only kinds that hold items read them, and for other kinds an items key is ignored. Children
    // are appended in the given order.
    if (node->has_items()) {
        auto items = item_entries(m, member_or_null(options, "items"), depth);
        if (!items) return std::move(items).take_error();
        for (auto& item : *items) insert_child(node, node->children.size(), item);
    }
    // Only an explicit id is set here; a node left without one gets an id in register_new.
    if (*id) node->id = **id;
    return node;
}

// Ids for the nodes a call made, once the whole call is known to be good; an item without an
// id of its own takes its resource id's text.
void register_new(MenuCall& m, const NodePtr& node) {
    // A node that already has a rid is registered, so the walk stops there, and nodes passed in by
    // rid are skipped this way. A new node without an id takes its rid as text; for example, rid
    // 12 gives id "12".
    if (node->rid != 0) return;
    hand_out(m, node);
    if (node->id.empty()) node->id = std::to_string(node->rid);
    for (const auto& child : node->children) register_new(m, child);
}

void menu_new(MenuCall& m) {
    auto kind_text = read_optional_text(m.call, "kind");
    if (!kind_text) return m.fail(kind_text.error());
    // No kind means a top-level Menu.
    auto kind = *kind_text ? kind_from_name(**kind_text) : std::optional(MenuKind::Menu);
    if (!kind) {
        return m.fail(invalid_arg(m.call, "kind",
                                  "expected one of Menu, Submenu, MenuItem, Check, Icon, "
                                  "Separator, Predefined")
                          .text);
    }
    auto node = make_node(m, arg_or_null(m.call, "options"), *kind, 0);
    if (!node) return m.fail(node.error());
    // The size bound is checked before any rid is handed out, so a refused tree leaves nothing in
    // the table.
    if (count_items(**node) > kMaxMenuItems) return m.fail(std::string(kTooManyItems));
    register_new(m, *node);
    m.call.respond.resolve({{"rid", (*node)->rid}, {"id", (*node)->id}});
}

void menu_create_default(MenuCall& m) {
    const std::string& product = m.state.host.context().identity.product_name;
    auto submenu = [&](const char* text, std::initializer_list<StandardItem> items) {
        auto node = std::make_shared<MenuNode>();
        node->kind = MenuKind::Submenu;
        node->text = text;
        node->state = m.state.weak_from_this();
        node->made_inline = true;
        for (StandardItem item : items) {
            auto child = make_standard_item(item, product);
            child->state = node->state;
            child->made_inline = true;
            node->children.push_back(child);
        }
        return node;
    };
    auto menu = std::make_shared<MenuNode>();
    menu->kind = MenuKind::Menu;
    menu->state = m.state.weak_from_this();
    using S = StandardItem;
    // Three fixed submenus of standard items, each built and marked inline like nodes made in one
    // call, so register_new gives every one of them a rid and a default id.
    menu->children = {
        submenu("编辑", {S::Undo, S::Redo, S::Separator, S::Cut, S::Copy, S::Paste, S::SelectAll}),
        submenu("窗口", {S::Minimize, S::Maximize, S::Fullscreen, S::Separator, S::CloseWindow}),
        submenu("帮助", {S::About}),
    };
    register_new(m, menu);
    m.call.respond.resolve({{"rid", menu->rid}, {"id", menu->id}});
}

Result<std::vector<NodePtr>> read_new_items(MenuCall& m, const NodePtr& menu) {
    const Json& given = arg_or_null(m.call, "items");
    if (given.is_null()) {
        return invalid_arg(m.call, "items",
                           "command " + m.call.command + " missing required key items");
    }
    // A single entry that is not in an array is treated as a one-entry list.
    auto items =
        given.is_array() ? item_entries(m, given, 0) : item_entries(m, Json::array({given}), 0);
    if (!items) return items;
    for (const auto& item : *items) {
        // An item that contains the target menu would form a cycle. For example, appending a
        // submenu to one of its own descendants is refused.
        if (contains(*item, *menu)) return bad("item", "a submenu cannot hold itself");
    }
    return items;
}

void menu_add(MenuCall& m, std::string_view how) {
    auto menu = read_menu(m);
    if (!menu) return m.fail(menu.error());
    // Append inserts at the end and prepend at 0. Insert takes a position, and a position equal to
    // the length appends; for example, 3 in a menu of 3 items adds at the end.
    std::size_t at = how == "prepend" ? 0 : (*menu)->children.size();
    if (how == "insert") {
        auto position = read_u64(m.call, "position");
        if (!position) return m.fail(position.error());
        if (*position > (*menu)->children.size()) {
            return m.fail(invalid_arg(m.call, "position",
                                      "position " + std::to_string(*position) +
                                          " is past the end of the menu (" +
                                          std::to_string((*menu)->children.size()) + " items)")
                              .text);
        }
        at = *position;
    }
    auto items = read_new_items(m, *menu);
    if (!items) return m.fail(items.error());
    // Counts the tree as it would be after the call: what count_items gives for the menu, plus one
    // for each new item and what count_items gives for it.
    std::size_t count = count_items(**menu);
    for (const auto& item : *items) count += 1 + count_items(*item);
    if (count > kMaxMenuItems) return m.fail(std::string(kTooManyItems));
    for (auto& item : *items) {
        // Each item is registered before it is inserted, and the position advances so the new
        // items keep their given order.
        register_new(m, item);
        insert_child(*menu, at++, item);
    }
    m.call.respond.resolve(nullptr);
}

void menu_remove(MenuCall& m, bool by_position) {
    auto menu = read_menu(m);
    if (!menu) return m.fail(menu.error());
    auto& children = (*menu)->children;
    std::size_t at = children.size();
    if (by_position) {
        auto position = read_u64(m.call, "position");
        if (!position) return m.fail(position.error());
        // A position past the end is not an error; the call resolves with null and removes
        // nothing.
        if (*position >= children.size()) return m.call.respond.resolve(nullptr);
        at = *position;
    } else {
        auto item = read_node(m, "item", "a menu item");
        if (!item) return m.fail(item.error());
        // Only direct children are searched, and if the item appears more than once, the last
        // index found is the one removed.
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (children[i] == *item) at = i;
        }
        if (at == children.size()) return m.fail("the item is not in this menu");
    }
    NodePtr removed = children[at];
    remove_child(*menu, at);
    // Only remove_at answers with a reference to the removed node; remove answers null.
    m.call.respond.resolve(by_position ? reference(m, removed) : Json(nullptr));
}

void menu_items(MenuCall& m) {
    auto menu = read_menu(m);
    if (!menu) return m.fail(menu.error());
    Json out = Json::array();
    // Each child is handed out, so a child with no valid rid for this owner gets one now.
    for (const auto& child : (*menu)->children) out.push_back(reference(m, child));
    m.call.respond.resolve(out);
}

void menu_get(MenuCall& m) {
    auto menu = read_menu(m);
    if (!menu) return m.fail(menu.error());
    auto id = read_text(m.call, "id");
    if (!id) return m.fail(id.error());
    // Only direct children are matched by id, and the first match wins; no match resolves null.
    for (const auto& child : (*menu)->children) {
        if (child->id == *id) return m.call.respond.resolve(reference(m, child));
    }
    m.call.respond.resolve(nullptr);
}

void menu_popup(MenuCall& m, const BuiltinCaller& caller) {
    auto menu = read_menu(m);
    if (!menu) return m.fail(menu.error());
    auto label = target_window_label(m.state, caller, m.call);
    if (!label) return m.fail(label.error());
    const Json& at = arg_or_null(m.call, "at");
    // at must be null or an object with numeric x and y; anything else is refused before the host
    // is asked.
    if (!at.is_null() && !(at.is_object() && at.contains("x") && at.contains("y") &&
                           at["x"].is_number() && at["y"].is_number())) {
        return m.fail(
            invalid_arg(m.call, "at", "expected an object {x, y} of numbers or null").text);
    }
    // Checked again here because shared submenus may have grown the menu after it first passed the
    // bound.
    if (count_items(**menu) > kMaxMenuItems) return m.fail(std::string(kTooManyItems));
    std::optional<BuiltinHost::PagePoint> point;
    // Without at, no point is passed to the host.
    if (!at.is_null()) point = BuiltinHost::PagePoint{at["x"].get<double>(), at["y"].get<double>()};
    auto shown = m.state.host.popup_menu(*label, *menu, point);
    if (!shown) return m.fail(shown.error());
    m.call.respond.resolve(nullptr);
}

void menu_set_as_bar(MenuCall& m, const BuiltinCaller& caller, bool whole_app) {
    auto menu = read_node(m, "rid", "a menu");
    if (!menu) return m.fail(menu.error());
    // Unlike read_menu, which accepts a Submenu, this check takes only a Menu.
    if ((*menu)->kind != MenuKind::Menu) return m.fail("only a Menu can be a menu bar");
    // A submenu shared with another menu may have grown it past the bound since.
    if (count_items(**menu) > kMaxMenuItems) return m.fail(std::string(kTooManyItems));
    // The application menu goes to every window through set_app_menu; otherwise only the target
    // window's own menu is set.
    if (whole_app) {
        set_app_menu(m.state, *menu);
        return m.call.respond.resolve(nullptr);
    }
    auto label = target_window_label(m.state, caller, m.call);
    if (!label) return m.fail(label.error());
    set_window_menu(m.state, *label, *menu);
    m.call.respond.resolve(nullptr);
}

// The item commands: `rid` names an item (or a submenu, for text and enabled).
void item_command(MenuCall& m, std::string_view what) {
    auto node = read_node(m, "rid", "a menu item");
    if (!node) return m.fail(node.error());
    MenuNode& n = **node;
    // When a check fails, need rejects with the node's rid and kind name and returns false, so
    // each branch returns after exactly one answer.
    auto need = [&](bool ok, const char* text) {
        if (!ok)
            m.fail("resource id " + std::to_string(n.rid) + " (" + std::string(kind_name(n.kind)) +
                   ") " + text);
        return ok;
    };
    if (what == "text" || what == "set_text") {
        if (!need(n.has_text(), "has no text")) return;
        if (what == "text") return m.call.respond.resolve(n.text);
        auto text = read_text(m.call, "text");
        if (!text) return m.fail(text.error());
        n.text = *text;
        update_text(n);
    } else if (what == "is_enabled" || what == "set_enabled") {
        // Every kind but Menu can be enabled or disabled, submenus included.
        if (!need(n.kind != MenuKind::Menu, "cannot be enabled or disabled")) return;
        if (what == "is_enabled") return m.call.respond.resolve(n.enabled);
        auto enabled = read_bool(m.call, "enabled");
        if (!enabled) return m.fail(enabled.error());
        n.enabled = *enabled;
        update_enabled(n);
    } else if (what == "is_checked" || what == "set_checked") {
        if (!need(n.kind == MenuKind::Check, "is not a Check item")) return;
        if (what == "is_checked") return m.call.respond.resolve(n.checked);
        auto checked = read_bool(m.call, "checked");
        if (!checked) return m.fail(checked.error());
        n.checked = *checked;
        update_checked(n);
    } else if (what == "set_accelerator") {
        // Accelerators need a node that has text and is not a Submenu.
        if (!need(n.has_text() && n.kind != MenuKind::Submenu, "takes no accelerator")) return;
        auto text = read_optional_text(m.call, "accelerator");
        if (!text) return m.fail(text.error());
        std::optional<Accelerator> accelerator;
        // A missing or null accelerator clears the current one.
        if (*text) {
            auto parsed = parse_accelerator(**text);
            if (!parsed) return m.fail(parsed.error());
            accelerator = *parsed;
        }
        // The previous accelerator is passed along so the update knows what it replaces.
        auto previous = n.accelerator;
        n.accelerator = accelerator;
        update_accelerator(n, previous);
    } else {  // set_icon
        // Icons go only on Icon and plain items, and a null icon clears the current one.
        if (!need(n.kind == MenuKind::Icon || n.kind == MenuKind::Item, "takes no icon")) return;
        auto icon = icon_of(m, arg_or_null(m.call, "icon"));
        if (!icon) return m.fail(icon.error());
        set_menu_icon(n, *icon);
    }
    m.call.respond.resolve(nullptr);
}

}  // namespace

bool run_menu_group(BuiltinState& state, const BuiltinCaller& caller, std::string_view what,
                    const PageCall& call) {
    // The owner is copied into the call bundle, so every lookup in the group is scoped to the
    // caller's session.
    MenuCall m{state, caller.owner, call};
    if (what == "new") {
        menu_new(m);
    } else if (what == "create_default") {
        menu_create_default(m);
    } else if (what == "append" || what == "prepend" || what == "insert") {
        menu_add(m, what);
    } else if (what == "remove" || what == "remove_at") {
        menu_remove(m, what == "remove_at");
    } else if (what == "items") {
        menu_items(m);
    } else if (what == "get") {
        menu_get(m);
    } else if (what == "popup") {
        menu_popup(m, caller);
    } else if (what == "set_as_window_menu" || what == "set_as_app_menu") {
        menu_set_as_bar(m, caller, what == "set_as_app_menu");
    } else if (what == "set_as_help_menu_for_nsapp" || what == "set_as_windows_menu_for_nsapp") {
        call.respond.resolve(nullptr);  // menus of another desktop's application menu
    } else if (what == "text" || what == "set_text" || what == "is_enabled" ||
               what == "set_enabled" || what == "is_checked" || what == "set_checked" ||
               what == "set_accelerator" || what == "set_icon") {
        item_command(m, what);
    } else {
        // Unknown commands return false so the caller can answer them; every known command is
        // answered here.
        return false;
    }
    return true;
}

}  // namespace velquin::shell
