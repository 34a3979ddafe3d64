// The window group's native answers for real windows, against what Win32 itself reports.
#include <dwmapi.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "shell/win32/monitors.h"
#include "shell/win32/native_window.h"
#include "support.h"

using velquin::shell::ScreenRect;
using velquin::shell::StandardItem;
using velquin::shell::WindowFlag;
using velquin::shell::win32::Win32NativeWindow;

namespace {

// The second class carries CS_NOCLOSE, so its windows must report not closable even with a normal
// frame.
constexpr const wchar_t* kClass = L"VelquinNativeWindowTest";
constexpr const wchar_t* kNoCloseClass = L"VelquinNativeWindowTestNoClose";

// Messages the test windows were sent, in order.
std::vector<UINT>& closes_seen() {
    // A function-local static shared by all tests; TearDown clears it.
    static std::vector<UINT> seen;
    return seen;
}

// WM_CLOSE is recorded and then swallowed with 0, so DefWindowProcW never destroys the window.
// Tests can count closes, and the fixture still owns the window. Every other message goes to
// DefWindowProcW.
LRESULT CALLBACK test_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CLOSE) {
        closes_seen().push_back(message);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void register_class(const wchar_t* name, UINT style) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = test_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
}

// Always pumps at least once, then repeats every 5 ms until ms milliseconds have passed. This lets
// shows, moves and posted messages take effect before the window is read.
void pump(int ms) {
    const DWORD until = GetTickCount() + static_cast<DWORD>(ms);
    do {
        velquin::wintest::pump_messages();
        Sleep(5);
    } while (GetTickCount() < until);
}

// RECT right and bottom are exclusive, so {100,80,520,380} becomes 100,80 with size 420x300.
ScreenRect rect_of(const RECT& r) {
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// Defined here so EXPECT_TRUE can compare rectangles. text_of prints them as "x,y WxH" for failure
// messages.
bool operator==(const ScreenRect& a, const ScreenRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

std::string text_of(const ScreenRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

class Win32NativeWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // As velquin.exe is through its manifest: figures in physical pixels.
        register_class(kClass, 0);
        register_class(kNoCloseClass, CS_NOCLOSE);
    }

    // Creates the window at 100,80 with size 420x300 and records it for TearDown. It is then shown
    // and pumped for 50 ms, so the state the native window reads has settled. A null window only
    // fails EXPECT_NE; the test carries on.
    HWND make(DWORD style, DWORD ex_style = 0, const wchar_t* cls = kClass,
              const wchar_t* title = L"测试 window") {
        HWND window = CreateWindowExW(ex_style, cls, title, style, 100, 80, 420, 300, nullptr,
                                      nullptr, GetModuleHandleW(nullptr), nullptr);
        EXPECT_NE(window, nullptr);
        windows_.push_back(window);
        ShowWindow(window, SW_SHOWNORMAL);
        pump(50);
        return window;
    }

    // Built with no view, so web_view falls back to the client area. The name and version in the
    // identity are what the About box shows.
    Win32NativeWindow native(HWND window) {
        return Win32NativeWindow(window, nullptr, {"Velquin", "0.1.20", "cn.marvo.desktop"});
    }

    // Destroys every window this test made and empties the close record, so the next test starts
    // with none.
    void TearDown() override {
        for (HWND w : windows_) DestroyWindow(w);
        closes_seen().clear();
    }

    std::vector<HWND> windows_;
};

constexpr DWORD kFramed = WS_OVERLAPPEDWINDOW;
// kFixed lacks WS_THICKFRAME and WS_MAXIMIZEBOX, so its windows can be minimised but not resized
// or maximised.
constexpr DWORD kFixed = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Each case makes a window from style, ex_style and cls, applies change, and then checks every
// flag listed in kNormal.
struct StateCase {
    const char* name;
    DWORD style;
    DWORD ex_style;
    const wchar_t* cls;
    std::function<void(HWND)> change;
    std::map<WindowFlag, bool> expected;  // flags not named: as a normal framed window
};

// Focused has no entry here, so the state test never checks it.
const std::map<WindowFlag, bool> kNormal = {
    {WindowFlag::Fullscreen, false},  {WindowFlag::Minimized, false},
    {WindowFlag::Maximized, false},   {WindowFlag::Decorated, true},
    {WindowFlag::Resizable, true},    {WindowFlag::Maximizable, true},
    {WindowFlag::Minimizable, true},  {WindowFlag::Closable, true},
    {WindowFlag::Visible, true},      {WindowFlag::Enabled, true},
    {WindowFlag::AlwaysOnTop, false},
};

// at() throws for a flag without a name. Every flag in kNormal has one here.
const char* flag_name(WindowFlag f) {
    static const std::map<WindowFlag, const char*> names = {
        {WindowFlag::Fullscreen, "Fullscreen"},   {WindowFlag::Minimized, "Minimized"},
        {WindowFlag::Maximized, "Maximized"},     {WindowFlag::Focused, "Focused"},
        {WindowFlag::Decorated, "Decorated"},     {WindowFlag::Resizable, "Resizable"},
        {WindowFlag::Maximizable, "Maximizable"}, {WindowFlag::Minimizable, "Minimizable"},
        {WindowFlag::Closable, "Closable"},       {WindowFlag::Visible, "Visible"},
        {WindowFlag::Enabled, "Enabled"},         {WindowFlag::AlwaysOnTop, "AlwaysOnTop"},
    };
    return names.at(f);
}

}  // namespace

TEST_F(Win32NativeWindowTest, StatesFollowTheWindowsRealState) {
    // Leaves the window as make() shaped it.
    auto none = [](HWND) {};
    const StateCase cases[] = {
        {"framed", kFramed, 0, kClass, none, {}},
        {"minimized",
         kFramed,
         0,
         kClass,
         [](HWND w) { ShowWindow(w, SW_MINIMIZE); },
         {{WindowFlag::Minimized, true}}},
        {"maximized",
         kFramed,
         0,
         kClass,
         [](HWND w) { ShowWindow(w, SW_MAXIMIZE); },
         {{WindowFlag::Maximized, true}}},
        {"hidden",
         kFramed,
         0,
         kClass,
         [](HWND w) { ShowWindow(w, SW_HIDE); },
         {{WindowFlag::Visible, false}}},
        {"disabled",
         kFramed,
         0,
         kClass,
         [](HWND w) { EnableWindow(w, FALSE); },
         {{WindowFlag::Enabled, false}}},
        {"topmost",
         kFramed,
         0,
         kClass,
         [](HWND w) { SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); },
         {{WindowFlag::AlwaysOnTop, true}}},
        {"fixed size",
         kFixed,
         0,
         kClass,
         none,
         {{WindowFlag::Resizable, false}, {WindowFlag::Maximizable, false}}},
        {"resizable without a maximise box",
         kFramed & ~WS_MAXIMIZEBOX,
         0,
         kClass,
         none,
         {{WindowFlag::Maximizable, false}}},
        {"without a minimise box",
         kFramed & ~WS_MINIMIZEBOX,
         0,
         kClass,
         none,
         {{WindowFlag::Minimizable, false}}},
        {"borderless",
         WS_POPUP,
         0,
         kClass,
         none,
         {{WindowFlag::Decorated, false},
          {WindowFlag::Resizable, false},
          {WindowFlag::Maximizable, false},
          {WindowFlag::Minimizable, false}}},
        {"close item greyed",
         kFramed,
         0,
         kClass,
         [](HWND w) { EnableMenuItem(GetSystemMenu(w, FALSE), SC_CLOSE, MF_GRAYED); },
         {{WindowFlag::Closable, false}}},
        {"class without close", kFramed, 0, kNoCloseClass, none, {{WindowFlag::Closable, false}}},
        {"popup over the whole monitor",
         WS_POPUP,
         0,
         kClass,
         [](HWND w) {
             // A popup sized exactly to its nearest monitor's rcMonitor must report Fullscreen,
             // though no fullscreen command was run. Having no frame, it is not decorated,
             // resizable, maximizable or minimizable.
             MONITORINFO info{};
             info.cbSize = sizeof info;
             GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &info);
             const RECT& m = info.rcMonitor;
             SetWindowPos(w, nullptr, m.left, m.top, m.right - m.left, m.bottom - m.top,
                          SWP_NOZORDER);
         },
         {{WindowFlag::Fullscreen, true},
          {WindowFlag::Decorated, false},
          {WindowFlag::Resizable, false},
          {WindowFlag::Maximizable, false},
          {WindowFlag::Minimizable, false}}},
    };
    // SCOPED_TRACE labels failures with the case name. A flag the case names takes its expected
    // value, and any other takes kNormal's. For example, "hidden" expects Visible false and
    // everything else as for a normal framed window.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = make(c.style, c.ex_style, c.cls);
        c.change(window);
        pump(50);
        auto w = native(window);
        for (auto [flag, normal] : kNormal) {
            auto named = c.expected.find(flag);
            EXPECT_EQ(w.has(flag), named == c.expected.end() ? normal : named->second)
                << flag_name(flag);
        }
    }
}

TEST_F(Win32NativeWindowTest, RectanglesAreTheClientAreaAndTheVisibleFrame) {
    for (DWORD style : {kFramed, kFixed, static_cast<DWORD>(WS_POPUP)}) {
        SCOPED_TRACE(style);
        HWND window = make(style);
        // Sets the outer window to 37,51 with size 503x311. The inner rect is then the client area
        // placed at its screen origin.
        SetWindowPos(window, nullptr, 37, 51, 503, 311, SWP_NOZORDER);
        pump(30);
        auto w = native(window);
        RECT client{};
        GetClientRect(window, &client);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        const ScreenRect inner{origin.x, origin.y, client.right, client.bottom};
        EXPECT_TRUE(w.inner() == inner) << text_of(w.inner()) << " vs " << text_of(inner);
        // DWMWA_EXTENDED_FRAME_BOUNDS gives the visible frame without the invisible resize
        // borders. If DWM cannot answer, GetWindowRect is used instead, and outer must match
        // whichever was read.
        RECT frame{};
        if (FAILED(
                DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &frame, sizeof frame))) {
            GetWindowRect(window, &frame);
        }
        EXPECT_TRUE(w.outer() == rect_of(frame)) << text_of(w.outer());
        // Without a view, the web view fills the client area.
        EXPECT_TRUE(w.web_view() == rect_of(client)) << text_of(w.web_view());
        // The scale is the window's DPI over 96; for example, 144 DPI gives 1.5.
        EXPECT_DOUBLE_EQ(w.scale_factor(), GetDpiForWindow(window) / 96.0);
        EXPECT_EQ(w.title(), "测试 window");
        // Only a framed window has border and caption, which make outer wider than inner and start
        // higher.
        if (style == kFramed) {
            EXPECT_GT(w.outer().width, w.inner().width);
            EXPECT_LT(w.outer().y, w.inner().y);
        }
    }
}

TEST_F(Win32NativeWindowTest, MonitorIsTheOneWindowsPutsTheWindowOn) {
    HWND window = make(kFramed);
    // monitor() must match the rcMonitor and rcWork of the monitor Windows puts the window on.
    // MONITOR_DEFAULTTONULL is used because a shown window lies on one.
    auto facts = native(window).monitor();
    ASSERT_TRUE(facts);
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONULL), &info);
    EXPECT_TRUE(facts->area == rect_of(info.rcMonitor));
    EXPECT_TRUE(facts->work_area == rect_of(info.rcWork));
}

TEST_F(Win32NativeWindowTest, ToggleMaximizeSwitchesAResizableWindowOnlyAndTheMenuItemToo) {
    HWND resizable = make(kFramed);
    HWND fixed = make(kFixed);
    auto r = native(resizable);
    auto f = native(fixed);
    // The fixed window has no maximise box, so toggling leaves it as it was. The Maximize item on
    // a maximised window restores it.
    r.toggle_maximize();
    f.toggle_maximize();
    pump(50);
    EXPECT_TRUE(IsZoomed(resizable));
    EXPECT_FALSE(IsZoomed(fixed));
    r.run_standard(StandardItem::Maximize);
    pump(50);
    EXPECT_FALSE(IsZoomed(resizable));
    r.run_standard(StandardItem::Minimize);
    pump(50);
    EXPECT_TRUE(IsIconic(resizable));
}

TEST_F(Win32NativeWindowTest, FullscreenCoversTheMonitorThenRestoresStyleAndPlace) {
    HWND window = make(kFramed);
    SetWindowPos(window, nullptr, 60, 70, 480, 320, SWP_NOZORDER);
    pump(30);
    RECT before{};
    GetWindowRect(window, &before);
    // The style and place are recorded before going fullscreen, because the second Fullscreen item
    // must bring back exactly these.
    const LONG_PTR style_before = GetWindowLongPtrW(window, GWL_STYLE);
    auto w = native(window);

    w.run_standard(StandardItem::Fullscreen);
    pump(50);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
    RECT now{};
    GetWindowRect(window, &now);
    EXPECT_TRUE(w.has(WindowFlag::Fullscreen));
    EXPECT_FALSE(w.has(WindowFlag::Decorated));
    EXPECT_TRUE(rect_of(now) == rect_of(info.rcMonitor)) << text_of(rect_of(now));

    w.run_standard(StandardItem::Fullscreen);
    pump(50);
    GetWindowRect(window, &now);
    EXPECT_FALSE(w.has(WindowFlag::Fullscreen));
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE), style_before);
    EXPECT_TRUE(rect_of(now) == rect_of(before)) << text_of(rect_of(now));
}

TEST_F(Win32NativeWindowTest, CloseWindowIsPostedAsTheFramesCloseRequest) {
    HWND window = make(kFramed);
    native(window).run_standard(StandardItem::CloseWindow);
    EXPECT_TRUE(closes_seen().empty());  // not while the menu is still busy with its item
    pump(50);
    // Exactly one WM_CLOSE reaches test_proc, which swallows it, so the window is still there for
    // TearDown.
    EXPECT_EQ(closes_seen().size(), 1u);
}

TEST_F(Win32NativeWindowTest, AboutShowsAModalBoxWithNameAndVersion) {
    HWND window = make(kFramed);
    std::wstring seen_text;
    std::atomic<bool> owner_disabled{false};
    // The About box is modal and blocks run_standard, so a second thread looks for it every 25 ms,
    // up to 400 times (about 10 s). It finds the standard dialog class with this title, reads the
    // box's text, and notes whether the owner was disabled. It then posts IDOK so run_standard can
    // return.
    std::thread answer([&] {
        for (int i = 0; i < 400; ++i) {
            if (HWND box = FindWindowW(L"#32770", L"关于 Velquin")) {
                wchar_t text[256] = {};
                GetDlgItemTextW(box, 0xFFFF, text, 256);
                seen_text = text;
                owner_disabled = !IsWindowEnabled(window);
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(25);
        }
    });
    native(window).run_standard(StandardItem::About);
    answer.join();
    EXPECT_EQ(seen_text, L"Velquin 0.1.20");
    EXPECT_TRUE(owner_disabled);
}
