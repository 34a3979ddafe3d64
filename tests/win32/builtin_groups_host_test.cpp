// The built-in groups in the real velquin.exe with the stand-in web view: every granted name
// answers, and what the page is told matches what Win32 reports of the window.
#include <gtest/gtest.h>
#include <windows.h>

#include <dwmapi.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>

#include "config/permissions.h"
#include "program_run.h"
#include "support.h"

using velquin::wintest::ProgramLayout;
using velquin::wintest::ProgramRun;
using velquin::wintest::read_file;
using velquin::wintest::top_window_of;
using velquin::wintest::window_titled;
using Json = nlohmann::ordered_json;

namespace {

// The page the script waits for before sending any call; every Session starts with it.
constexpr const char* kBackendPage = "http://127.0.0.1:18081/";

// Builds one script line: the word message followed by an invoke request from document d1, whose
// id is what answers_of later keys on.
std::string invoke(int id, const std::string& command, const Json& args) {
    return "message " +
           Json{{"kind", "invoke"}, {"doc", "d1"}, {"id", id}, {"command", command}, {"args", args}}
               .dump();
}

// The answers posted to the top document, by the call's id.
std::map<int, Json> answers_of(const std::string& transcript) {
    std::map<int, Json> answers;
    // Matches each transcript line that posts a JSON object to the top document, allowing a
    // trailing carriage return.
    static const std::regex line(R"(post top (\{.*\})\r?)");
    for (std::sregex_iterator it(transcript.begin(), transcript.end(), line), end; it != end;
         ++it) {
        // Parsing without exceptions turns a malformed line into a discarded value, which fails
        // is_object and is skipped instead of ending the test.
        Json message = Json::parse((*it)[1].str(), nullptr, false);
        if (message.is_object() && message.value("kind", "") == "answer") {
            // A later answer for the same id replaces an earlier one.
            answers[message["id"].get<int>()] = message;
        }
    }
    return answers;
}

// Runs the script's calls, then waits until `last` is answered; the program is left running.
struct Session {
    explicit Session(const std::string& calls, int last) : run(ProgramLayout{}) {
        // The script loads the page, sends the calls, waits for a post holding "id":last followed
        // by a comma, then sleeps ten minutes so the program keeps running while the test inspects
        // it; the comma keeps id 1 from matching an answer for 12.
        run.script(std::string("await loaded ") + kBackendPage + "\n" + calls +
                   "await post \"id\":" + std::to_string(last) + ",\nsleep 600000\n");
        started = run.start();
        // Polls every 100 ms up to 1200 times, about two minutes, and stops early once the last
        // answer shows up or when start failed.
        for (int i = 0; i < 1200 && started && !answers_of(transcript()).contains(last); ++i) {
            run.wait(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Looked up once the wait ends; it stays null when no window with that title belongs to
        // the process.
        window = window_titled(run.process_id(), L"Velquin");
    }
    ~Session() {
        // WM_CLOSE is posted only when a window was found; the wait for the run happens either
        // way.
        if (window) PostMessageW(window, WM_CLOSE, 0, 0);
        run.wait(60);
    }
    std::string transcript() const { return read_file(run.transcript()); }
    std::map<int, Json> answers() const { return answers_of(transcript()); }

    ProgramRun run;
    bool started = false;
    HWND window = nullptr;
};

// Width and height from a rectangle, in the shape the page's size answers take: left 10, top 20,
// right 110, bottom 220 gives width 100 and height 200.
Json size_of(const RECT& r) {
    return {{"width", r.right - r.left}, {"height", r.bottom - r.top}};
}

Json position_of(const RECT& r) {
    return {{"x", r.left}, {"y", r.top}};
}

// GetClientRect always starts at 0, 0, so the client origin is converted to screen coordinates and
// the rectangle is moved by it.
RECT client_on_screen(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    OffsetRect(&client, origin.x, origin.y);
    return client;
}

RECT frame_of(HWND window) {
    RECT frame{};
    // The extended frame bounds leave out the invisible resize border that GetWindowRect counts;
    // GetWindowRect is used only when DWM gives no answer.
    if (FAILED(DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &frame, sizeof frame))) {
        GetWindowRect(window, &frame);
    }
    return frame;
}

}  // namespace

TEST(Win32BuiltinGroups, EveryGrantedBuiltInAnswers) {
    std::string calls;
    std::map<int, std::string> names;
    int id = 0;
    for (const auto& [name, grants] : velquin::config::build_permissions().grants) {
        // Only grants named with the plugin: prefix are called, each with empty arguments and ids
        // counting up from 1, so the last id equals the count.
        if (!name.starts_with("plugin:")) continue;
        names[++id] = name;
        calls += invoke(id, name, Json::object()) + "\n";
    }
    // The count is pinned at 92, so adding or dropping a built-in grant fails here until the
    // number is changed.
    ASSERT_EQ(names.size(), 92u);
    Session session(calls, id);
    ASSERT_TRUE(session.started);
    const auto answers = session.answers();
    for (const auto& [n, name] : names) {
        auto answer = answers.find(n);
        ASSERT_NE(answer, answers.end()) << name << "\n" << session.transcript();
        // An answer may still be an error of some other kind; only these two texts fail it.
        const std::string text = answer->second["value"].dump();
        EXPECT_EQ(text.find("is not provided by this shell"), std::string::npos) << name << text;
        EXPECT_EQ(text.find("not allowed"), std::string::npos) << name << text;
    }
}

TEST(Win32BuiltinGroups, WindowAnswersAreWhatWin32Reports) {
    // The queries take ids 2 to 17 in order, after the maximise call as id 1; webview_size then
    // gets 18 and webview_position 19, which is why the checks below use n - 2, id - 1 and id.
    const char* queries[] = {"inner_size",   "outer_size",   "inner_position",   "outer_position",
                             "scale_factor", "is_maximized", "is_minimized",     "is_visible",
                             "is_decorated", "is_resizable", "is_always_on_top", "is_closable",
                             "is_enabled",   "title",        "current_monitor",  "cursor_position"};
    // Maximised first, so that what is asked after is the window's settled state.
    std::string calls =
        invoke(1, "plugin:window|internal_toggle_maximize", Json::object()) + "\nsleep 1500\n";
    int id = 1;
    for (const char* query : queries) {
        calls += invoke(++id, std::string("plugin:window|") + query, Json::object()) + "\n";
    }
    calls += invoke(++id, "plugin:webview|webview_size", Json::object()) + "\n";
    calls += invoke(++id, "plugin:webview|webview_position", Json::object()) + "\n";
    Session session(calls, id);
    ASSERT_TRUE(session.started);
    ASSERT_NE(session.window, nullptr) << session.transcript();
    HWND w = session.window;
    const auto answers = session.answers();
    // at throws when an id has no answer; a missing value field gives null, which then fails the
    // comparison.
    auto answer = [&](int n) { return answers.at(n).value("value", Json()); };

    const RECT client = client_on_screen(w);
    const RECT frame = frame_of(w);
    const LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
    HMONITOR monitor = MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    POINT cursor{};
    GetCursorPos(&cursor);
    // Confirms that the maximise call took effect before the settled state is compared.
    EXPECT_TRUE(IsZoomed(w));
    // scale_factor is the window's DPI over 96, so 144 DPI expects 1.5; is_decorated needs both
    // bits of WS_CAPTION set.
    const std::map<std::string, Json> expected = {
        {"inner_size", size_of(client)},
        {"outer_size", size_of(frame)},
        {"inner_position", position_of(client)},
        {"outer_position", position_of(frame)},
        {"scale_factor", GetDpiForWindow(w) / 96.0},
        {"is_maximized", true},
        {"is_minimized", false},
        {"is_visible", true},
        {"is_decorated", (style & WS_CAPTION) == WS_CAPTION},
        {"is_resizable", (style & WS_THICKFRAME) != 0},
        {"is_always_on_top", false},
        {"is_closable", true},
        {"is_enabled", true},
        {"title", "Velquin"},
        {"cursor_position", {{"x", cursor.x}, {"y", cursor.y}}},
    };
    for (int n = 2; n < 2 + static_cast<int>(std::size(queries)); ++n) {
        const std::string query = queries[n - 2];
        // The monitor answer is compared only on size, position and work-area size, each taken
        // from GetMonitorInfoW.
        if (query == "current_monitor") {
            Json got = answer(n);
            EXPECT_EQ(got["size"], size_of(info.rcMonitor)) << got;
            EXPECT_EQ(got["position"], position_of(info.rcMonitor)) << got;
            EXPECT_EQ(got["workArea"]["size"], size_of(info.rcWork)) << got;
            continue;
        }
        EXPECT_EQ(answer(n), expected.at(query)) << query;
    }
    RECT in_client{};
    GetClientRect(w, &in_client);
    // The web view's size must equal the client area, and its position must be 0, 0, measured
    // inside the client area rather than on the screen.
    EXPECT_EQ(answer(id - 1), size_of(in_client));
    EXPECT_EQ(answer(id), Json({{"x", 0}, {"y", 0}}));
}

// Menus live in the program's own process under Wine, so they are seen from here only as far as
// a window's bar and its keys go; their items are checked in-process by the natives' tests.
TEST(Win32BuiltinGroups, AMenuBarTakesItsPlaceAndItsKeysReachThePage) {
    // One submenu with two items, the second starting out checked.
    const Json items = Json::parse(R"([{"kind":"Submenu","text":"文件","items":[
        {"id":"open","text":"打开","accelerator":"Ctrl+O"},
        {"id":"toggle","text":"显示","checked":true,"accelerator":"Ctrl+T"}]}])");
    // The awaits make each step wait for the previous answer, so the menu exists before it is set
    // on the window, and the bar is in place before any key is sent.
    std::string calls =
        invoke(1, "plugin:event|listen", {{"event", "menu-item-click"}, {"handler", 5}}) + "\n" +
        invoke(2, "plugin:menu|new", {{"options", {{"items", items}}}}) + "\n" +
        "await post \"id\":2,\n" +
        // The new menu's id is the first resource this page made.
        invoke(3, "plugin:menu|set_as_window_menu", {{"rid", 1}}) + "\n" +
        "await post \"id\":3,\n" + "accelerator-key 84 ctrl\n" + "accelerator-key 81 ctrl\n" +
        "sleep 500\n" + invoke(4, "plugin:webview|webview_size", Json::object()) + "\n";
    Session session(calls, 4);
    ASSERT_TRUE(session.started);
    ASSERT_NE(session.window, nullptr);
    const auto answers = session.answers();
    // If setting the menu failed, none of the later checks would mean anything.
    ASSERT_TRUE(answers.at(3)["ok"].get<bool>()) << answers.at(3);
    EXPECT_NE(GetMenu(session.window), nullptr);
    // The bar takes its room from the client area, and the web view fills what is left.
    RECT client{};
    GetClientRect(session.window, &client);
    EXPECT_EQ(answers.at(4)["value"], size_of(client));
    const std::string t = session.transcript();
    // The first key must be handled and the second not; the handled key toggles the checked item,
    // so its click event reports checked false.
    EXPECT_NE(t.find("accelerator-key 84 handled=1"), std::string::npos) << t;
    EXPECT_NE(t.find("accelerator-key 81 handled=0"), std::string::npos) << t;
    EXPECT_NE(
        t.find(R"("event":"menu-item-click","id":1,"payload":{"id":"toggle","checked":false})"),
        std::string::npos)
        << t;
}

TEST(Win32BuiltinGroups, ATrayIconsClicksReachThePageThatMadeIt) {
    // Listens for tray events with handler 6, then creates the tray icon main; the session waits
    // only for the creation's answer.
    std::string calls =
        invoke(1, "plugin:event|listen", {{"event", "tray-icon-event"}, {"handler", 6}}) + "\n" +
        invoke(2, "plugin:tray|new", {{"id", "main"}, {"tooltip", "Velquin"}}) + "\n";
    Session session(calls, 2);
    ASSERT_TRUE(session.started);
    const auto answers = session.answers();
    ASSERT_TRUE(answers.at(2)["ok"].get<bool>()) << answers.at(2);
    EXPECT_EQ(answers.at(2)["value"]["id"], "main");
    // The program's tray window, which the notification area tells of clicks on its icons.
    HWND tray = top_window_of(session.run.process_id(), [](HWND window) {
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        return std::wstring(name) == L"VelquinTrayWindow";
    });
    ASSERT_NE(tray, nullptr);
    // What the notification area sends for a left click at (40, 700) on the first icon.
    constexpr UINT kTrayCallback = WM_APP + 0x54;
    // The point goes into wParam as x then y, and the mouse message into the low word of lParam,
    // so the expected payload reads position 40, 700 with the left button up.
    PostMessageW(tray, kTrayCallback, MAKEWPARAM(40, 700), MAKELPARAM(WM_LBUTTONUP, 1));
    std::string t;
    // Polls the transcript every 100 ms, for about ten seconds at most, until the event name
    // appears.
    for (int i = 0; i < 100; ++i) {
        t = session.transcript();
        if (t.find("tray-icon-event") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Only the first event post in the transcript is taken.
    static const std::regex event(R"(post top (\{"kind":"event".*\})\r?)");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(t, found, event)) << t;
    // Key order aside.
    const auto payload = nlohmann::json::parse(found[1].str())["message"]["payload"];
    EXPECT_EQ(payload, nlohmann::json::parse(R"({"id":"main","type":"Click","button":"Left",
                                                "buttonState":"Up","position":{"x":40,"y":700}})"));
}
