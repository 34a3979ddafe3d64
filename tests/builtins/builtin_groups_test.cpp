// The built-in groups' shared code: the answers, errors and events pages get, whatever host
// they run in. Built and run for both targets.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "recording_host.h"
#include "shell/builtin_state.h"
#include "shell/page_call_route.h"

namespace velquin::testing {
namespace {

using shell::WindowFlag;

// The origin every call from main_view reports. Events sent through RecordingHost::deliver record
// the owner's origin as their target, so menu clicks arrive addressed to this string.
constexpr const char* kOrigin = "http://127.0.0.1:18081";

class BuiltinGroups : public ::testing::Test {
  protected:
    // Members are initialized in declaration order, so host is built before state is made from it;
    // moving state above host would hand BuiltinState an unbuilt host. The view is keyed only by
    // main_view's address, with document number 1, window "main" and kOrigin.
    BuiltinGroups() : state(std::make_shared<shell::BuiltinState>(host)) {
        host.documents[&main_view] = 1;
        host.view_windows[&main_view] = "main";
        host.view_origins[&main_view] = kOrigin;
    }

    // Reads the document number afresh on each call, so after navigate() the caller carries the
    // new number while owners captured earlier keep the old one.
    shell::BuiltinCaller caller() const {
        return {shell::ResourceOwner{&main_view, host.documents.at(&main_view), kOrigin},
                std::string("main")};
    }

    // {"ok": true, "value": ...} or {"ok": false, "error": "..."}, once answered.
    Json call(const std::string& command, Json args = Json::object()) {
        return call_as(caller(), command, std::move(args));
    }
    // Runs one command as `who` and pumps the host's main-thread jobs until the responder has
    // fired, for at most the host's ten-second deadline. If no answer comes, the EXPECT fails and
    // a null Json is returned.
    Json call_as(const shell::BuiltinCaller& who, const std::string& command, Json args) {
        // Shared with the channel's callback, which may run from a queued job after this frame has
        // started waiting.
        auto answer = std::make_shared<std::optional<Json>>();
        auto channel = std::make_shared<shell::OnceChannel>([answer](bool ok, Json value) {
            *answer = ok ? Json{{"ok", true}, {"value", std::move(value)}}
                         : Json{{"ok", false}, {"error", std::move(value)}};
        });
        // As a page's message is read: whole numbers that are not negative are unsigned.
        shell::PageCall page_call{command, Json::parse(args.dump()), shell::AppHandle(),
                                  shell::Responder(channel)};
        // The answer may come straight away or only from a job posted to the host, which
        // run_main_until below then runs on this thread.
        shell::run_builtin(*state, who, page_call);
        EXPECT_TRUE(host.run_main_until([&] { return answer->has_value(); })) << command;
        return answer->value_or(Json());
    }
    // Fails the test unless the command answered ok, and returns only its value.
    Json value(const std::string& command, Json args = Json::object()) {
        Json answer = call(command, std::move(args));
        EXPECT_TRUE(answer["ok"].get<bool>()) << command << " " << answer.dump();
        return answer["value"];
    }
    // Accepts either a bare id or an object carrying one under "rid", as different commands
    // answer.
    std::uint64_t rid(const std::string& command, Json args) {
        Json made = value(command, std::move(args));
        return made.is_object() ? made["rid"].get<std::uint64_t>() : made.get<std::uint64_t>();
    }
    // The page's document is replaced by another.
    void navigate() {
        // Bumping the number makes host.shows() false for any owner holding the old one, so
        // deliver() drops its events; release_page then frees what the old document held.
        ++host.documents[&main_view];
        shell::release_page(*state, &main_view);
    }

    // Matches the shape call() builds for a refused command.
    static Json error(const std::string& text) { return {{"ok", false}, {"error", text}}; }

    // Only the address matters: it is the view key in the host's maps and in ResourceOwner.
    int main_view = 0;
    RecordingHost host;
    std::shared_ptr<shell::BuiltinState> state;
};

// Every expectation compares dumped JSON, so both key order and number form (1.25, not 5/4)
// matter.
TEST_F(BuiltinGroups, WindowQueriesAnswerTheHostsFactsInPhysicalPixels) {
    shell::MonitorFacts monitor{"DISPLAY1", {0, 0, 2560, 1440}, {0, 0, 2560, 1400}, 1.25};
    // The second monitor is unnamed and starts at x 2560, right where the first ends.
    host.monitor_list = {monitor, {std::nullopt, {2560, 0, 1920, 1080}, {2560, 0, 1920, 1080}, 1}};
    host.windows["main"].monitor = monitor;
    host.windows["main"].flags = {WindowFlag::Maximized, WindowFlag::Focused,
                                  WindowFlag::AlwaysOnTop};
    // Default facts, so it answers like "main" before the flags and monitor above were set.
    host.windows["second"] = WindowFacts{};
    // Each rectangle {x, y, width, height} is split into a position and a size; the work area
    // keeps the reduced height of 1400.
    const Json monitor_json = Json::parse(
        R"({"name":"DISPLAY1","size":{"width":2560,"height":1440},"position":{"x":0,"y":0},)"
        R"("scaleFactor":1.25,"workArea":{"position":{"x":0,"y":0},)"
        R"("size":{"width":2560,"height":1400}}})");
    // primary_monitor is the front of monitor_list, which is the same DISPLAY1 the main window
    // reports, so both expect monitor_json.
    const std::pair<std::string, Json> cases[] = {
        {"inner_size", {{"width", 1500}, {"height", 940}}},
        {"outer_size", {{"width", 1516}, {"height", 979}}},
        {"inner_position", {{"x", 100}, {"y", 80}}},
        {"outer_position", {{"x", 92}, {"y", 49}}},
        {"scale_factor", 1.25},
        {"title", "Velquin"},
        {"theme", "light"},
        {"is_maximized", true},
        {"is_focused", true},
        {"is_always_on_top", true},
        {"is_minimized", false},
        {"is_fullscreen", false},
        {"is_visible", false},
        {"is_resizable", false},
        {"current_monitor", monitor_json},
        {"primary_monitor", monitor_json},
        {"cursor_position", {{"x", 640}, {"y", 360}}},
        {"get_all_windows", Json::array({"main", "second"})},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(value("plugin:window|" + name).dump(), expected.dump()) << name;
    }
    EXPECT_EQ(value("plugin:window|available_monitors").size(), 2u);
    // The point x 2560 falls in the second monitor, so its left edge counts as inside it.
    EXPECT_EQ(value("plugin:window|monitor_from_point", {{"x", 2560}, {"y", 10}})["size"],
              Json({{"width", 1920}, {"height", 1080}}));
    // x -1 lies left of both monitors, so no monitor is found and the answer is null, not an
    // error.
    EXPECT_EQ(value("plugin:window|monitor_from_point", {{"x", -1}, {"y", 10}}), nullptr);
    // The label picks another window; its default facts give the same width as main.
    EXPECT_EQ(value("plugin:window|inner_size", {{"label", "second"}})["width"], 1500);
    // Recorded by FactWindow::toggle_maximize; it is the only action in this test.
    EXPECT_EQ(value("plugin:window|internal_toggle_maximize", {{"label", "second"}}), nullptr);
    EXPECT_EQ(host.actions, std::vector<std::string>{"maximize second"});
}

TEST_F(BuiltinGroups, WindowAndWebviewErrors) {
    const std::pair<std::string, Json> cases[] = {
        {"plugin:window|title", {{"label", "nowhere"}}},
        {"plugin:window|title", {{"label", 7}}},
        {"plugin:window|activity_name", Json::object()},
        {"plugin:window|scene_identifier", Json::object()},
        {"plugin:window|monitor_from_point", {{"x", 1}}},
        {"plugin:window|center", Json::object()},
        {"plugin:webview|webview_size", {{"label", "nowhere"}}},
        {"plugin:webview|print", Json::object()},
        {"plugin:app|app_hide", Json::object()},
    };
    // Matched to cases by index, so both arrays must keep the same length and order.
    const std::string expected[] = {
        "no window has the label `nowhere`",
        "invalid args `label` for command `plugin:window|title`: invalid type: integer `7`, "
        "expected a string or null",
        "activity_name has no meaning on a desktop: only Android apps have activities",
        "scene_identifier has no meaning on a desktop: only iOS apps have scenes",
        "invalid args `y` for command `plugin:window|monitor_from_point`: command "
        "plugin:window|monitor_from_point missing required key y",
        "Command plugin:window|center is not provided by this shell",
        "no window has the label `nowhere`",
        "Command plugin:webview|print is not provided by this shell",
        "Command plugin:app|app_hide is not provided by this shell",
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(call(cases[i].first, cases[i].second), error(expected[i])) << cases[i].first;
    }
    // The calling window gone: its calls can no longer name it.
    host.windows.erase("main");
    // With the caller's own window gone, the answer differs from an unknown explicit label: it
    // says the window was closed.
    EXPECT_EQ(call("plugin:window|title"), error("the window was closed"));
}

TEST_F(BuiltinGroups, WebviewAndAppAnswers) {
    // The rectangle {0, 24, 1500, 916} must come back split into a position {0, 24} and a size
    // {1500, 916}.
    host.windows["main"].web_view = {0, 24, 1500, 916};
    EXPECT_EQ(value("plugin:webview|webview_position").dump(), R"({"x":0,"y":24})");
    EXPECT_EQ(value("plugin:webview|webview_size").dump(), R"({"width":1500,"height":916})");
    EXPECT_EQ(value("plugin:webview|get_all_webviews").dump(),
              R"([{"label":"main","windowLabel":"main"}])");
    EXPECT_EQ(value("plugin:webview|internal_toggle_devtools"), nullptr);
    EXPECT_EQ(host.actions, std::vector<std::string>{"devtools main"});
    // The identity comes from the app context the host builds from the built-in page table.
    EXPECT_EQ(value("plugin:app|name"), host.context().identity.product_name);
    EXPECT_EQ(value("plugin:app|version"), host.context().identity.version);
    EXPECT_EQ(value("plugin:app|identifier"), host.context().identity.identifier);
    EXPECT_EQ(value("plugin:app|supports_multiple_windows"), true);
    EXPECT_EQ(value("plugin:app|bundle_type"), nullptr);
}

TEST_F(BuiltinGroups, ThemeChangesReachOnlyPagesThatAskedUntilTheyNavigate) {
    // Only theme-changed is accepted; any other event name is refused with the list of what is
    // sent.
    EXPECT_EQ(call("plugin:app|register_listener", {{"event", "focus"}}),
              error("unknown app event `focus`; the shell sends only `theme-changed`"));
    EXPECT_EQ(value("plugin:app|register_listener", {{"event", "theme-changed"}}), nullptr);
    // Registering is what hands the host a theme_changed callback to call.
    ASSERT_TRUE(host.theme_changed);
    host.theme_changed();  // nothing changed
    host.desktop_theme = "dark";
    // Only a real change to dark is delivered, once, addressed to the window label through emit.
    host.theme_changed();
    ASSERT_EQ(host.delivered.size(), 1u);
    EXPECT_EQ(host.delivered[0].event, "theme-changed");
    EXPECT_EQ(host.delivered[0].payload, "dark");
    EXPECT_EQ(host.delivered[0].to, "main");
    // After the page is replaced, its listener is released and a further change reaches nobody.
    navigate();
    host.desktop_theme = "light";
    host.theme_changed();
    EXPECT_EQ(host.delivered.size(), 1u);
}

TEST_F(BuiltinGroups, ImageArgumentsAndDataAreCheckedBeforeAnythingIsHeld) {
    // Builds the prefix for errors raised while reading one argument of plugin:image|new.
    auto arg = [&](const std::string& key) {
        return "invalid args `" + key + "` for command `plugin:image|new`: ";
    };
    // The temp folder exists but is a directory, so from_path reports it is not a file.
    const std::string folder = std::filesystem::temp_directory_path().string();
    // Worked sizes: 2 x 1 pixels need 2 * 1 * 4 = 8 RGBA bytes, one more than given; 4097 x 4096
    // needs 4097 * 4096 * 4 = 67,125,248 bytes, over the 67,108,864 of 64 MiB, though both sides
    // are under 16384.
    const std::pair<std::string, Json> cases[] = {
        {"plugin:image|new", {{"rgba", {1, 2, 3, 4, 5, 6, 7}}, {"width", 2}, {"height", 1}}},
        {"plugin:image|new", {{"rgba", Json::array()}, {"width", 0}, {"height", 1}}},
        {"plugin:image|new", {{"rgba", Json::array()}, {"width", 4097}, {"height", 4096}}},
        {"plugin:image|new", {{"rgba", {1, 2, 3, 4}}, {"width", "1"}, {"height", 1}}},
        {"plugin:image|new", {{"rgba", {1, 2, 256, 4}}, {"width", 1}, {"height", 1}}},
        {"plugin:image|from_bytes", {{"bytes", {1, 2, 3, 4, 5, 6, 7, 8}}}},
        {"plugin:image|from_bytes", {{"bytes", Json::array()}}},
        {"plugin:image|from_path", {{"path", "pixels.png"}}},
        {"plugin:image|from_path", {{"path", folder}}},
        {"plugin:image|from_path", Json::object()},
        {"plugin:image|rgba", {{"rid", 99999}}},
        {"plugin:resources|close", {{"rid", 99999}}},
    };
    const std::string expected[] = {
        "the RGBA data holds 7 bytes; an image of 2 x 1 pixels needs 8",
        "an image needs a width and a height of 1 or more",
        "the image of 4097 x 4096 pixels is too large: at most 16384 pixels a side and 64 MiB of "
        "RGBA (4096 x 4096)",
        arg("width") + "invalid type: string, expected an unsigned 64-bit integer",
        arg("rgba") + "invalid value: integer `256`, expected a byte (0 to 255)",
        "the image is not PNG, JPEG or ICO data",
        "the image data is empty",
        "the path \"pixels.png\" is not absolute",
        "\"" + folder + "\" is not a file",
        "invalid args `path` for command `plugin:image|from_path`: command "
        "plugin:image|from_path missing required key path",
        "unknown resource id 99999",
        "unknown resource id 99999",
    };
    // Each bad case is refused with its own reason and no resource id is made, as the test's name
    // says.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(call(cases[i].first, cases[i].second), error(expected[i]))
            << cases[i].first << " " << cases[i].second.dump();
    }
}

// A resource is owned by view, document and origin together; any mismatch or a navigation loses
// access.
TEST_F(BuiltinGroups, ImagesBelongToThePageSessionThatMadeThem) {
    const auto image =
        rid("plugin:image|new", {{"rgba", {9, 8, 7, 6, 5, 4, 3, 2}}, {"width", 2}, {"height", 1}});
    EXPECT_EQ(value("plugin:image|size", {{"rid", image}}).dump(), R"({"width":2,"height":1})");
    // The bytes come back as given, in order.
    EXPECT_EQ(value("plugin:image|rgba", {{"rid", image}}).dump(), "[9,8,7,6,5,4,3,2]");
    shell::BuiltinCaller other = caller();
    // Only the origin differs from the real caller: same view and same document.
    other.owner.origin = "https://velquin.localhost";
    EXPECT_EQ(call_as(other, "plugin:image|size", {{"rid", image}}),
              error("resource id " + std::to_string(image) + " belongs to another page"));
    // After navigation the id is forgotten entirely, not just refused as another page's.
    navigate();
    EXPECT_EQ(call("plugin:image|size", {{"rid", image}}),
              error("unknown resource id " + std::to_string(image)));
}

// Each test starts with a 1 x 1 image and a menu whose one submenu holds four items: open with an
// accelerator, toggle made a Check item by its checked flag, a separator, and the predefined
// CloseWindow.
class MenuGroup : public BuiltinGroups {
  protected:
    void SetUp() override {
        image = rid("plugin:image|new", {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}});
        menu = rid("plugin:menu|new",
                   {{"kind", "Menu"},
                    {"options",
                     {{"items",
                       {{{"kind", "Submenu"},
                         {"text", "文件"},
                         {"items",
                          {{{"id", "open"}, {"text", "打开"}, {"accelerator", "Ctrl+O"}},
                           {{"id", "toggle"}, {"text", "显示"}, {"checked", true}},
                           {{"kind", "Separator"}},
                           {{"item", "CloseWindow"}}}}}}}}}});
        // The menu's only item is the submenu; listing it is what gives the test its id.
        sub = value("plugin:menu|items", {{"rid", menu}})[0]["rid"].get<std::uint64_t>();
        Json items = value("plugin:menu|items", {{"rid", sub}});
        // Index 2 is the separator, which the tests reach only by position.
        open = items[0]["rid"].get<std::uint64_t>();
        toggle = items[1]["rid"].get<std::uint64_t>();
        close = items[3]["rid"].get<std::uint64_t>();
    }

    // Makes n plain text items, for testing the item limit.
    static Json many(int n) {
        Json items = Json::array();
        for (int i = 0; i < n; ++i) items.push_back({{"text", "项"}});
        return items;
    }

    std::uint64_t image = 0, menu = 0, sub = 0, open = 0, toggle = 0, close = 0;
};

TEST_F(MenuGroup, BadInputIsRefusedWithItsReason) {
    const std::string m = std::to_string(menu), o = std::to_string(open);
    // The insert case names position 9 in a submenu of 4 items. The last append adds an item with
    // 996 children to a submenu already holding 4, so 4 + 1 + 996 = 1001 goes past the limit.
    const std::pair<std::string, Json> cases[] = {
        {"plugin:menu|items", {{"rid", 99999}}},
        {"plugin:menu|items", {{"rid", image}}},
        {"plugin:menu|append", {{"rid", open}, {"items", Json::array()}}},
        {"plugin:menu|text", {{"rid", menu}}},
        {"plugin:menu|set_checked", {{"rid", open}, {"checked", true}}},
        {"plugin:menu|set_checked", {{"rid", toggle}, {"checked", "yes"}}},
        {"plugin:menu|set_accelerator", {{"rid", open}, {"accelerator", "Hyper+Q"}}},
        {"plugin:menu|set_accelerator", {{"rid", open}, {"accelerator", "Ctrl+Shift"}}},
        {"plugin:menu|append", {{"rid", sub}, {"items", {menu}}}},
        {"plugin:menu|append", {{"rid", sub}, {"items", {sub}}}},
        {"plugin:menu|remove", {{"rid", menu}, {"item", open}}},
        {"plugin:menu|insert", {{"rid", sub}, {"items", Json::array()}, {"position", 9}}},
        {"plugin:menu|new", {{"options", {{"items", {"x"}}}}}},
        {"plugin:menu|popup", {{"rid", sub}, {"label", "nowhere"}}},
        {"plugin:menu|popup", {{"rid", sub}, {"at", {{"x", 1}}}}},
        {"plugin:menu|set_as_window_menu", {{"rid", sub}}},
        {"plugin:menu|set_icon", {{"rid", open}, {"icon", menu}}},
        {"plugin:menu|new", {{"options", {{"items", many(1001)}}}}},
        {"plugin:menu|append", {{"rid", sub}, {"items", {{{"text", "深"}, {"items", many(996)}}}}}},
    };
    const std::string too_many =
        "invalid menu items: a menu holds at most 1000 items, those of its submenus included";
    const std::string expected[] = {
        "unknown resource id 99999",
        "resource id " + std::to_string(image) + " is an image, not a menu",
        "resource id " + o + " is a menu item, not a menu",
        "resource id " + m + " (Menu) has no text",
        "resource id " + o + " (MenuItem) is not a Check item",
        "invalid args `checked` for command `plugin:menu|set_checked`: invalid type: string, "
        "expected a boolean",
        "invalid accelerator \"Hyper+Q\": unknown modifier \"Hyper\"",
        "invalid accelerator \"Ctrl+Shift\": no key after the modifiers",
        "invalid menu item: a menu cannot stand inside another; use a Submenu",
        "invalid menu item: a submenu cannot hold itself",
        "the item is not in this menu",
        "invalid args `position` for command `plugin:menu|insert`: position 9 is past the end of "
        "the menu (4 items)",
        "invalid menu item: expected a resource id or the options of an item",
        "no window has the label `nowhere`",
        "invalid args `at` for command `plugin:menu|popup`: expected an object {x, y} of numbers "
        "or null",
        "only a Menu can be a menu bar",
        "resource id " + m + " is a menu, not an image",
        too_many,
        too_many,
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(call(cases[i].first, cases[i].second), error(expected[i]))
            << cases[i].first << " " << cases[i].second.dump();
    }
    // Exactly 1000 items are allowed, so the limit includes its bound.
    EXPECT_TRUE(call("plugin:menu|new", {{"options", {{"items", many(1000)}}}})["ok"]);
    // The host's popup_menu refuses a window that is not shown, and that error reaches the page
    // unchanged.
    host.windows["main"].shown = false;
    EXPECT_EQ(call("plugin:menu|popup", {{"rid", sub}}), error("the window is not shown"));
}

TEST_F(MenuGroup, ItemsAnswerAndChangeTheirState) {
    EXPECT_EQ(value("plugin:menu|text", {{"rid", open}}), "打开");
    EXPECT_EQ(value("plugin:menu|set_text", {{"rid", open}, {"text", "打开…"}}), nullptr);
    EXPECT_EQ(value("plugin:menu|text", {{"rid", open}}), "打开…");
    EXPECT_EQ(value("plugin:menu|is_checked", {{"rid", toggle}}), true);
    // Works on the submenu too, not only on plain items.
    EXPECT_EQ(value("plugin:menu|set_enabled", {{"rid", sub}, {"enabled", false}}), nullptr);
    EXPECT_EQ(value("plugin:menu|is_enabled", {{"rid", sub}}), false);
    // get searches the submenu by id; the predefined item answers to the name of its standard
    // action.
    EXPECT_EQ(value("plugin:menu|get", {{"rid", sub}, {"id", "toggle"}})["kind"], "Check");
    EXPECT_EQ(value("plugin:menu|get", {{"rid", sub}, {"id", "none"}}), nullptr);
    EXPECT_EQ(value("plugin:menu|get", {{"rid", sub}, {"id", "CloseWindow"}})["kind"],
              "Predefined");
    // Removing by position returns the removed item's description, leaving 3 of the 4.
    EXPECT_EQ(value("plugin:menu|remove_at", {{"rid", sub}, {"position", 2}})["kind"], "Separator");
    EXPECT_EQ(value("plugin:menu|items", {{"rid", sub}}).size(), 3u);
    EXPECT_EQ(value("plugin:menu|set_icon", {{"rid", open}, {"icon", image}}), nullptr);
}

// A window without its own bar shows the app menu; every bar made by the page is taken down when
// it navigates.
TEST_F(MenuGroup, BarsFollowTheWindowsOwnMenuElseTheAppMenuAndLeaveWithThePage) {
    host.windows["second"] = WindowFacts{};
    // The default menu has 3 top-level children, checked below.
    const auto app_menu = rid("plugin:menu|create_default", Json::object());
    EXPECT_EQ(value("plugin:menu|set_as_app_menu", {{"rid", app_menu}}), nullptr);
    // Applies to the caller's window "main" only; "second" keeps the app menu.
    EXPECT_EQ(value("plugin:menu|set_as_window_menu", {{"rid", menu}}), nullptr);
    ASSERT_TRUE(host.bars.contains("main") && host.bars.contains("second"));
    EXPECT_EQ(host.bars["main"]->rid, menu);
    EXPECT_EQ(host.bars["second"]->rid, app_menu);
    EXPECT_EQ(host.bars["second"]->children.size(), 3u);
    // A window made later shows the app menu.
    host.windows["third"] = WindowFacts{};
    // Windows made after the app menu was set need this call to show it.
    shell::show_app_menu_in(*state, "third");
    EXPECT_EQ(host.bars["third"]->rid, app_menu);
    navigate();
    EXPECT_TRUE(host.bars.empty());
}

TEST_F(MenuGroup, ClicksReachThePageThatMadeTheItemOrActInTheWindow) {
    // Looks the node up as the calling page and unwraps the result, failing if the id is unknown.
    auto node = [&](std::uint64_t id) {
        return *state->resources.find_as<shell::MenuNode>(caller().owner, id, "a menu item");
    };
    // A plain item sends its id; a Check item flips its state first and sends the new value; a
    // submenu sends nothing; a standard item with no window acts in the window of the page that
    // made it.
    shell::menu_item_clicked(*node(open), "main");
    shell::menu_item_clicked(*node(toggle), "main");
    shell::menu_item_clicked(*node(sub), "main");  // opens its menu only
    shell::menu_item_clicked(*node(close), std::nullopt);
    ASSERT_EQ(host.delivered.size(), 2u);
    EXPECT_EQ(host.delivered[0].payload.dump(), R"({"id":"open"})");
    EXPECT_EQ(host.delivered[1].payload.dump(), R"({"id":"toggle","checked":false})");
    // Addressed to the owner's origin, not to a window label.
    EXPECT_EQ(host.delivered[1].to, kOrigin);
    EXPECT_EQ(value("plugin:menu|is_checked", {{"rid", toggle}}), false);
    // A standard item in a tray menu acts in the window of the page that made it.
    EXPECT_EQ(host.actions,
              std::vector<std::string>{"standard main " + std::to_string(static_cast<int>(
                                                              shell::StandardItem::CloseWindow))});
    // The host truncates the coordinates to whole numbers, so 12.5 becomes 12.
    EXPECT_EQ(value("plugin:menu|popup", {{"rid", menu}, {"at", {{"x", 12.5}, {"y", 40}}}}),
              nullptr);
    EXPECT_EQ(host.actions.back(), "popup main " + std::to_string(menu) + " at 12,40");
    // Gone with its page: a late click reaches nobody.
    auto kept = node(open);
    navigate();
    shell::menu_item_clicked(*kept, "main");
    EXPECT_EQ(host.delivered.size(), 2u);
}

// Items made inside a menu and never listed by the page are freed with the menu; an item the page
// has listed stays usable after its menu is closed.
TEST_F(MenuGroup, ClosingAMenuFreesTheItemsMadeWithItThatThePageNeverSaw) {
    const auto unseen =
        rid("plugin:menu|new",
            {{"options", {{"items", {{{"text", "甲"}, {"items", {{{"text", "乙"}}}}}}}}}});
    const auto seen = rid("plugin:menu|new", {{"options", {{"items", {{{"text", "丙"}}}}}}});
    const auto seen_item = value("plugin:menu|items", {{"rid", seen}})[0]["rid"];
    EXPECT_EQ(value("plugin:resources|close", {{"rid", unseen}}), nullptr);
    EXPECT_EQ(value("plugin:resources|close", {{"rid", seen}}), nullptr);
    // Relies on ids being handed out one after another, so the nested item and its child are
    // unseen + 1 and unseen + 2.
    EXPECT_EQ(call("plugin:menu|text", {{"rid", unseen + 1}}),
              error("unknown resource id " + std::to_string(unseen + 1)));
    EXPECT_EQ(call("plugin:menu|text", {{"rid", unseen + 2}}),
              error("unknown resource id " + std::to_string(unseen + 2)));
    EXPECT_EQ(value("plugin:menu|text", {{"rid", seen_item}}), "丙");
}

TEST_F(MenuGroup, TrayIconsHoldTheirOptionsAndTheirEventsCarryTheirId) {
    // The id "main" is the tray's own id and has nothing to do with the window label.
    const auto tray =
        rid("plugin:tray|new", {{"id", "main"}, {"menu", menu}, {"tooltip", "Velquin"}});
    EXPECT_EQ(call("plugin:tray|new", {{"id", "main"}}),
              error("a tray icon with the id `main` exists already"));
    EXPECT_EQ(value("plugin:tray|get_by_id", {{"id", "main"}}), tray);
    EXPECT_EQ(value("plugin:tray|get_by_id", {{"id", "none"}}), nullptr);
    // With an image id, the icon is set through set_icon_later, logged as "icon later 1" for the
    // 1-pixel-wide image.
    EXPECT_EQ(value("plugin:tray|set_icon", {{"rid", tray}, {"icon", image}}), nullptr);
    EXPECT_EQ(value("plugin:tray|set_visible", {{"rid", tray}, {"visible", false}}), nullptr);
    EXPECT_EQ(value("plugin:tray|set_icon_as_template", {{"rid", tray}, {"asTemplate", true}}),
              nullptr);
    // Refused by RecordingTray::set_icon_dir, which takes only paths starting with '/'.
    EXPECT_EQ(call("plugin:tray|set_temp_dir_path", {{"rid", tray}, {"path", "icons"}}),
              error("the folder \"icons\" is not absolute"));
    EXPECT_EQ(call("plugin:tray|set_menu", {{"rid", tray}, {"menu", open}}),
              error("a tray icon's menu must be a menu"));
    EXPECT_EQ(call("plugin:tray|set_tooltip", {{"rid", tray}, {"tooltip", 3}}),
              error("invalid args `tooltip` for command `plugin:tray|set_tooltip`: expected a "
                    "string or null"));
    // Creation uses the default window icon and the icon folder passed to make_tray; the template
    // flag adds no entry.
    const std::vector<std::string> calls = {
        "made " + std::to_string(host.context().default_window_icon.width) + " in /run/tray-icons",
        "menu " + std::to_string(menu), "tooltip Velquin", "icon later 1", "hidden"};
    EXPECT_EQ(host.tray_calls, calls);

    // Fires the event callback the host kept from make_tray; the delivered payload gains the
    // tray's id ahead of the host's fields.
    host.last_tray_events({{"type", "Click"}, {"button", "Left"}});
    ASSERT_EQ(host.delivered.size(), 1u);
    EXPECT_EQ(host.delivered[0].event, "tray-icon-event");
    EXPECT_EQ(host.delivered[0].payload.dump(), R"({"id":"main","type":"Click","button":"Left"})");

    // Removing destroys the RecordingTray, whose destructor logs "removed".
    EXPECT_EQ(value("plugin:tray|remove_by_id", {{"id", "main"}}), nullptr);
    EXPECT_EQ(host.tray_calls.back(), "removed");
    EXPECT_EQ(call("plugin:tray|remove_by_id", {{"id", "main"}}),
              error("there is no tray icon with the id `main`"));
}

}  // namespace
}  // namespace velquin::testing
