// The real velquin.exe with the stand-in WebView2 runtime beside it and a stand-in backend:
// the page host, the switch to the backend's page, the bridge's grant check on the engine's
// source, events, the end, and a missing loader.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "program_run.h"
#include "support.h"

using velquin::wintest::answer_message_box;
using velquin::wintest::process_alive;
using velquin::wintest::ProgramLayout;
using velquin::wintest::ProgramRun;
using velquin::wintest::read_file;

namespace {

// The backend program prints a port line for 18081, and the host is expected to navigate to this
// address after reading it.
constexpr const char* kBackendPage = "http://127.0.0.1:18081/";

// The stand-in's posted messages and events, one a line.
std::string transcript_of(const ProgramRun& run) {
    // Read on each call, so polling loops see lines added since the last read.
    return read_file(run.transcript());
}

// Builds an ECMAScript regex on every call, so callers escape braces, dots, pipes and parentheses
// themselves.
bool holds(const std::string& text, const std::string& pattern) {
    return std::regex_search(text, std::regex(pattern));
}

// A call from the document marked `doc`.
std::string invoke(int id, const std::string& command, const std::string& args,
                   const std::string& doc = "d1") {
    // args is inserted as it stands, so it must already be JSON. For example, invoke(1,
    // "app_version", "{}") gives
    // {"kind":"invoke","doc":"d1","id":1,"command":"app_version","args":{}}.
    return R"({"kind":"invoke","doc":")" + doc + R"(","id":)" + std::to_string(id) +
           R"(,"command":")" + command + R"(","args":)" + args + "}";
}

}  // namespace

TEST(Win32WebViewHost, ShowsTheLoadingPageThenTheBackendsPageAndAnswersItsCalls) {
    ProgramRun run(ProgramLayout{});
    // Each message step is followed by an await on its answer's id, so every call is answered
    // before the next one is sent. The message-from step sends the same command from a foreign
    // address.
    run.script(std::string("await loaded https://velquin.localhost/\n") + "await loaded " +
               kBackendPage + "\n" + "message " + invoke(1, "app_version", "{}") + "\n" +
               "await post \"id\":1,\n" + "message-from https://evil.example/ " +
               invoke(2, "app_version", "{}") + "\n" + "await post \"id\":2,\n" + "message " +
               invoke(3, "plugin:event|listen", R"({"event":"e2e-ping","handler":7})") + "\n" +
               "await post \"id\":3,\n" + "message " +
               invoke(4, "plugin:event|emit", R"({"event":"e2e-ping","payload":{"n":1}})") + "\n" +
               "await post \"kind\":\"event\"\n" + "message " +
               invoke(5, "plugin:window|title", "{}") + "\n" + "await post \"id\":5,\n" +
               "close\n");
    ASSERT_TRUE(run.start());
    // An empty result means the program had not ended within the wait, and the transcript shows
    // how far the script got.
    const auto code = run.wait(120);
    const std::string t = transcript_of(run);
    ASSERT_TRUE(code) << t;
    EXPECT_EQ(*code, 0u) << t << run.log();
    // The script's last step closed the window: the web view went with it.
    EXPECT_TRUE(holds(t, "controller-closed")) << t;

    // The window's web view, as the host set it up.
    EXPECT_TRUE(holds(t, R"(environment user-data=.*\\cn\.marvo\.desktop\r?\n)")) << t;
    EXPECT_TRUE(holds(t, "background 255 239 236 226")) << t;
    EXPECT_TRUE(holds(t, "setting IsWebMessageEnabled=1")) << t;
    EXPECT_TRUE(holds(t, "script-added 0")) << t;
    EXPECT_TRUE(holds(t, "resource-filter 0 https://velquin.localhost/\\*")) << t;
    // The loading page from the page host, then the backend's page after its port line.
    EXPECT_TRUE(holds(t, "navigate https://velquin.localhost/index.html")) << t;
    // [1-9][0-9]* requires a body length above zero for the loading page.
    EXPECT_TRUE(
        holds(t, "resource 200 text/html.* [1-9][0-9]* https://velquin.localhost/index.html"))
        << t;
    EXPECT_TRUE(holds(t, std::string("navigate ") + kBackendPage)) << t;
    // A granted call from the backend's page is answered; one whose source is foreign is refused.
    EXPECT_TRUE(
        holds(t, R"(post top \{"kind":"answer","doc":"d1","id":1,"ok":true,"value":"0\.1\.20"\})"))
        << t;
    EXPECT_TRUE(holds(
        t,
        R"(post top \{"kind":"answer","doc":"d1","id":2,"ok":false,"value":"Command app_version not allowed by ACL"\})"))
        << t;
    // The listener gets the event, in its own document.
    EXPECT_TRUE(holds(t, R"(post top \{"kind":"answer","doc":"d1","id":3,"ok":true,"value":1\})"))
        << t;
    // The event goes to handler 7, which call 3 registered, and carries the payload sent with call
    // 4.
    EXPECT_TRUE(holds(
        t,
        R"(post top \{"kind":"event","doc":"d1","handler":7,"message":\{"event":"e2e-ping","id":1,"payload":\{"n":1\}\}\})"))
        << t;
    // A group this host does not provide says so.
    EXPECT_TRUE(holds(
        t,
        R"("id":5,"ok":false,"value":"Command plugin:window\|title is not provided by this shell")"))
        << t;

    // Closed: the backend went first.
    const auto backend = run.backend_id();
    // A missing backend id would mean the backend never reported one.
    ASSERT_TRUE(backend);
    EXPECT_FALSE(process_alive(*backend));
    // The log line together with the dead process shows that the host ended the backend itself.
    EXPECT_TRUE(holds(run.log(), "kill_backend called")) << run.log();
}

TEST(Win32WebViewHost, FramesAreJudgedByTheirOwnAddressAndListenersGoWithTheirDocument) {
    ProgramRun run(ProgramLayout{});
    // Frame f1 is on localhost:18082, a different host name and port from the granted page, so its
    // call is refused even though the top page is granted. Frame f2 is on the backend's own
    // origin. After the load of /next, call 9 emits from document d2 an event that only d1
    // listened for.
    run.script(std::string("await loaded ") + kBackendPage + "\n" +
               "frame f1 http://localhost:18082/frame.html\n" + "frame-message f1 " +
               invoke(1, "app_version", "{}") + "\n" + "await post \"id\":1,\n" +
               "frame f2 http://127.0.0.1:18081/inner.html\n" + "frame-message f2 " +
               invoke(2, "app_version", "{}") + "\n" + "await post \"id\":2,\n" + "message " +
               invoke(3, "plugin:event|listen", R"({"event":"later","handler":1})") + "\n" +
               "await post \"id\":3,\n" + "load http://127.0.0.1:18081/next\n" +
               "await loaded http://127.0.0.1:18081/next\n" + "message " +
               invoke(9, "plugin:event|emit", R"({"event":"later"})", "d2") + "\n" +
               "await post \"id\":9,\n" + "close\n");
    ASSERT_TRUE(run.start());
    const auto code = run.wait(120);
    const std::string t = transcript_of(run);
    ASSERT_TRUE(code) << t;
    EXPECT_EQ(*code, 0u) << t;
    // Frames are judged by their own address, and answered in their own document.
    EXPECT_TRUE(holds(
        t,
        R"(post frame f1 \{"kind":"answer","doc":"d1","id":1,"ok":false,"value":"Command app_version not allowed by ACL"\})"))
        << t;
    // Only the start of the answer is matched, since ok:true is what shows the grant.
    EXPECT_TRUE(holds(t, R"(post frame f2 \{"kind":"answer","doc":"d1","id":2,"ok":true)")) << t;
    // The listener went with its document: the event reaches nobody.
    EXPECT_FALSE(holds(t, "\"kind\":\"event\"")) << t;
}

TEST(Win32WebViewHost, NothingForTheDocumentLeftIsPostedToTheNextOne) {
    // The new document says nothing itself: only the engine's word tells the host it is new.
    ProgramRun run(ProgramLayout{});
    run.script(std::string("await loaded ") + kBackendPage + "\n" + "message " +
               invoke(1, "plugin:event|listen", R"({"event":"e2e-ping","handler":7})") + "\n" +
               "await post \"id\":1,\n" + "load http://127.0.0.1:18081/next\n" +
               "await loaded http://127.0.0.1:18081/next\n" +
               "frame f http://127.0.0.1:18081/inner.html\n" + "frame-message f " +
               invoke(2, "plugin:event|listen", R"({"event":"e2e-ping","handler":3})", "f1") +
               "\n" + "await post \"id\":2,\n" + "frame-message f " +
               invoke(3, "plugin:event|emit", R"({"event":"e2e-ping","payload":{"n":1}})", "f1") +
               "\n" + "await post \"id\":3,\n" + "close\n");
    ASSERT_TRUE(run.start());
    const auto code = run.wait(120);
    const std::string t = transcript_of(run);
    ASSERT_TRUE(code) << t;
    EXPECT_EQ(*code, 0u) << t;
    // This line is the only sign the host gets that the top document changed, because the new page
    // sends nothing before the frame's calls.
    EXPECT_TRUE(holds(t, "content-loading http://127.0.0.1:18081/next")) << t;
    // The event went out, to the listener whose document is still there...
    EXPECT_TRUE(holds(t, R"(post frame f \{"kind":"event","doc":"f1","handler":3,)")) << t;
    // ...and not to the top document's listener, whose document was left.
    EXPECT_FALSE(holds(t, R"(post top \{"kind":"event")")) << t;
}

// The process's top-level window whose title starts with `prefix`.
HWND window_titled(DWORD process_id, const std::wstring& prefix) {
    // Passed through LPARAM because the callback is a captureless lambda converted to a plain
    // function pointer.
    struct Search {
        DWORD process_id;
        const std::wstring* prefix;
        HWND found;
    } search{process_id, &prefix, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t title[256] = {};
            GetWindowTextW(window, title, 256);
            // rfind(prefix, 0) == 0 is a starts-with test on the title.
            if (owner != s->process_id || std::wstring(title).rfind(*s->prefix, 0) != 0) {
                return TRUE;
            }
            s->found = window;
            // Returning FALSE stops the enumeration at the first matching window.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST(Win32WebViewHost, AFailedStartShowsTheErrorWindowWithTheReason) {
    ProgramRun run(ProgramLayout{});
    ASSERT_TRUE(run.start({{"VELQUIN_TEST_BACKEND_FAIL", "1"}}));
    HWND error = nullptr;
    // At most 600 rounds of 100 ms, about a minute, for the error window to appear.
    for (int i = 0; i < 600 && !error; ++i) {
        run.wait(0);
        error = window_titled(run.process_id(), L"Velquin启动失败：");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(error, nullptr) << transcript_of(run) << run.log();
    // At most about ten seconds more for the error page to load into that window.
    for (int i = 0; i < 100 && !holds(transcript_of(run), "loaded https://velquin.localhost/error");
         ++i) {
        run.wait(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const std::string t = transcript_of(run);
    EXPECT_TRUE(holds(t, "resource 200 text/html.* https://velquin.localhost/error.html")) << t;
    // 660 x 480 at the monitor's DPI, not resizable, in front.
    RECT client{};
    GetClientRect(error, &client);
    // GetDpiForWindow gives 0 on failure, and 96 is the unscaled DPI, so MulDiv leaves 660 and 480
    // unchanged. At 144 DPI the expected size is 990 by 720.
    const UINT dpi = GetDpiForWindow(error) ? GetDpiForWindow(error) : 96;
    EXPECT_EQ(client.right, MulDiv(660, static_cast<int>(dpi), 96));
    EXPECT_EQ(client.bottom, MulDiv(480, static_cast<int>(dpi), 96));
    // Without a thick frame the window border cannot be dragged to resize it.
    EXPECT_EQ(GetWindowLongPtrW(error, GWL_STYLE) & WS_THICKFRAME, 0);
    PostMessageW(error, WM_CLOSE, 0, 0);
    // Closing the error window is expected to end the process with code 0.
    const auto code = run.wait(60);
    ASSERT_TRUE(code) << t;
    EXPECT_EQ(*code, 0u) << run.log();
}

TEST(Win32WebViewHost, TheSessionsEndEndsItLikeSigtermWithTheBackendFirst) {
    ProgramRun run(ProgramLayout{});
    ASSERT_TRUE(run.start());
    // Waits until the backend's page has loaded, so the main window exists and the backend is
    // running before the session end is sent.
    for (int i = 0; i < 600 && !holds(transcript_of(run), std::string("loaded ") + kBackendPage);
         ++i) {
        run.wait(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Any title starting with "Velquin" matches, and the first such window wins.
    HWND main = window_titled(run.process_id(), L"Velquin");
    ASSERT_NE(main, nullptr) << transcript_of(run);
    DWORD_PTR agreed = 0;
    // agreed receives the window procedure's reply; TRUE lets the session end. SMTO_BLOCK with
    // 10000 ms keeps the call from waiting forever.
    SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK, 10000, &agreed);
    EXPECT_EQ(agreed, static_cast<DWORD_PTR>(TRUE));
    // wParam TRUE says the session really ends. The process must then exit with 0 after killing
    // the backend.
    SendMessageTimeoutW(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK, 10000, nullptr);
    const auto code = run.wait(60);
    ASSERT_TRUE(code) << run.log();
    EXPECT_EQ(*code, 0u) << run.log();
    EXPECT_TRUE(holds(run.log(), "the Windows session is ending")) << run.log();
    EXPECT_TRUE(holds(run.log(), "kill_backend called")) << run.log();
    const auto backend = run.backend_id();
    ASSERT_TRUE(backend);
    EXPECT_FALSE(process_alive(*backend));
}

TEST(Win32WebViewHost, NewWindowsGoToTheDefaultBrowserNotToAView) {
    ProgramRun run(ProgramLayout{});
    run.script(std::string("await loaded ") + kBackendPage + "\n" +
               "new-window javascript:alert(1)\n" + "close\n");
    ASSERT_TRUE(run.start());
    const auto code = run.wait(120);
    const std::string t = transcript_of(run);
    ASSERT_TRUE(code) << t;
    // The parentheses are escaped because they would otherwise form a regex group.
    EXPECT_TRUE(holds(t, "new-window 1 javascript:alert\\(1\\)")) << t;
}

TEST(Win32WebViewHost, KeysThatNoMenuBarHoldsAreLeftToThePage) {
    ProgramRun run(ProgramLayout{});
    run.script(std::string("await loaded ") + kBackendPage + "\n" + "accelerator-key 79 ctrl\n" +
               "close\n");
    ASSERT_TRUE(run.start());
    const auto code = run.wait(120);
    const std::string t = transcript_of(run);
    ASSERT_TRUE(code) << t;
    // The test expects handled=0 for this key with ctrl held.
    EXPECT_TRUE(holds(t, "accelerator-key 79 handled=0")) << t;
}

TEST(Win32WebViewHost, NoRuntimeIsToldAndEndsWithOneAndNoBackend) {
    ProgramRun run(ProgramLayout{});
    // With this variable set, the run is expected to show a message box and a log line that hold
    // the code written as 0x80070002, and to exit with 1.
    ASSERT_TRUE(run.start({{"VELQUIN_WEBVIEW_STANDIN_FAIL_ENVIRONMENT", "80070002"}}));
    const auto text = answer_message_box(run.process_id(), 60);
    // With no message box, for example under Wine without a display, the test is skipped rather
    // than failed.
    if (!text) GTEST_SKIP() << "no message box came (no display for Wine?)";
    EXPECT_NE(text->find(L"WebView2"), std::wstring::npos);
    EXPECT_NE(text->find(L"0x80070002"), std::wstring::npos);
    const auto code = run.wait(60);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 1u);
    EXPECT_TRUE(holds(run.log(), "无法启动 WebView2 运行时：错误 0x80070002")) << run.log();
    // The failure may come before or after the backend starts; if the backend started, it must be
    // gone.
    if (auto backend = run.backend_id()) {
        EXPECT_FALSE(process_alive(*backend));
    }
}

TEST(Win32WebViewHost, AMissingLoaderIsToldAndEndsWithOne) {
    // The layout is built with loader set to false, and the test expects the message box to name
    // WebView2Loader.dll.
    ProgramRun run(ProgramLayout{.loader = false});
    ASSERT_TRUE(run.start());
    const auto text = answer_message_box(run.process_id(), 60);
    if (!text) GTEST_SKIP() << "no message box came (no display for Wine?)";
    EXPECT_NE(text->find(L"WebView2Loader.dll"), std::wstring::npos);
    EXPECT_NE(text->find(L"Microsoft Edge WebView2 运行时"), std::wstring::npos);
    const auto code = run.wait(60);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 1u);
    // The .* accepts any path in front of the DLL's file name.
    EXPECT_TRUE(holds(run.log(), "无法加载 WebView2 加载器：.*WebView2Loader\\.dll：文件不存在"))
        << run.log();
    // An empty backend id shows the program ended before it ever started the backend.
    EXPECT_FALSE(run.backend_id());  // never started
}
