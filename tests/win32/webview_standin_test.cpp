// Proves the stand-in WebView2 runtime before the real host relies on it: a small host of its
// own loads the built WebView2Loader.dll by full path, drives it through a script and reads
// the transcript the stand-in writes.
#include "shell/win32/webview2.h"

#include <gtest/gtest.h>
#include <shlwapi.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support.h"

namespace {

using velquin::wintest::TempDir;

std::filesystem::path standin_dll() {
    return (velquin::wintest::programs_dir() / VELQUIN_WEBVIEW_STANDIN_FROM_TESTS)
        .lexically_normal();
}

// A host-side COM handler calling a function; counts its references so tests see the
// stand-in hold and release it.
template <typename Interface, typename... Args>
class Handler final : public Interface {
  public:
    // The wrapped function receives exactly the arguments Invoke gets, so each test writes its
    // handler as a lambda that captures the test's locals by reference.
    explicit Handler(std::function<HRESULT(Args...)> call) : call_(std::move(call)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // Answers only IUnknown and the handler's own interface; every successful query adds a
        // reference, as COM requires.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(Interface))) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // Release never deletes: the handler's lifetime is its enclosing scope, and the count is only
    // observed by the tests.
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }  // lives on the stack
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return call_(args...); }
    ULONG references() const { return references_; }

  private:
    std::function<HRESULT(Args...)> call_;
    // Starts at 1 to stand for the test's own ownership of the stack object.
    ULONG references_ = 1;
};

// Copies a CoTaskMem-allocated string and frees it; a null pointer yields an empty string, so
// callers never have to check the out-parameter.
std::wstring take(LPWSTR text) {
    std::wstring value = text == nullptr ? L"" : text;
    CoTaskMemFree(text);
    return value;
}

// Splits on newlines with getline, so a trailing newline adds no empty last line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Exact whole-line match; a partial line does not count.
bool has_line(const std::vector<std::string>& lines, const std::string& wanted) {
    for (const auto& line : lines) {
        if (line == wanted) return true;
    }
    return false;
}

class StandInTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        SetEnvironmentVariableW(L"VELQUIN_WEBVIEW_STANDIN_TRANSCRIPT", transcript().c_str());
        SetEnvironmentVariableW(L"VELQUIN_WEBVIEW_STANDIN_SCRIPT", nullptr);
        SetEnvironmentVariableW(L"VELQUIN_WEBVIEW_STANDIN_FAIL_ENVIRONMENT", nullptr);
        module_ = LoadLibraryW(standin_dll().c_str());
        ASSERT_NE(module_, nullptr) << standin_dll();
        // GetProcAddress returns a generic function pointer; the cast through void(*)() converts
        // it to the loader's typed entry point.
        create_ = reinterpret_cast<CreateCoreWebView2EnvironmentWithOptionsFunc>(
            reinterpret_cast<void (*)()>(
                GetProcAddress(module_, kCreateCoreWebView2EnvironmentWithOptionsExport)));
        ASSERT_NE(create_, nullptr);
    }
    // Pairs with the CoInitializeEx in SetUp, which must have succeeded before any test body runs.
    void TearDown() override { CoUninitialize(); }

    std::filesystem::path transcript() const { return dir_ / L"transcript.txt"; }
    // A missing transcript gives an empty list instead of a read error; the forced-failure test
    // relies on that to compare the whole transcript.
    std::vector<std::string> transcript_lines() const {
        return std::filesystem::exists(transcript())
                   ? lines_of(velquin::wintest::read_file(transcript()))
                   : std::vector<std::string>{};
    }

    void use_script(const std::string& steps) {
        velquin::wintest::write_file(dir_ / L"script.txt", steps);
        SetEnvironmentVariableW(L"VELQUIN_WEBVIEW_STANDIN_SCRIPT", (dir_ / L"script.txt").c_str());
    }

    // Pumps messages until the transcript has the line or 30 s passed.
    bool pump_until(const std::string& line) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            // Rereads the whole transcript on every pass; the line may appear anywhere in it, not
            // only at the end.
            if (has_line(transcript_lines(), line)) return true;
            // Sleeps up to 20 ms but wakes as soon as any input arrives, which keeps the loop from
            // spinning between checks.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return false;
    }

    TempDir dir_;
    HMODULE module_ = nullptr;
    CreateCoreWebView2EnvironmentWithOptionsFunc create_ = nullptr;
};

// The host window: the script's close step sends it WM_CLOSE.
struct HostWindow {
    HostWindow() {
        WNDCLASSW window_class{};
        // A lambda with no captures converts to the plain function pointer WNDCLASSW needs; the
        // window finds its owning object through GWLP_USERDATA instead.
        window_class.lpfnWndProc = [](HWND window, UINT message, WPARAM wparam,
                                      LPARAM lparam) -> LRESULT {
            // Only WM_CLOSE reads the user data, which is set after CreateWindowExW returns, so
            // messages sent during creation fall through to DefWindowProcW before the pointer
            // exists.
            if (message == WM_CLOSE) {
                auto* self =
                    reinterpret_cast<HostWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
                if (self->on_close) self->on_close();
                // Returning 0 keeps DefWindowProcW from destroying the window on close; the
                // destructor destroys it instead.
                return 0;
            }
            return DefWindowProcW(window, message, wparam, lparam);
        };
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"VelquinStandInTestHost";
        RegisterClassW(&window_class);
        handle = CreateWindowExW(0, window_class.lpszClassName, L"host", WS_OVERLAPPEDWINDOW, 0, 0,
                                 400, 300, nullptr, nullptr, window_class.hInstance, nullptr);
        SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~HostWindow() { DestroyWindow(handle); }
    HWND handle;
    std::function<void()> on_close;
};

// Twenty characters with no terminating NUL served, which is the 20 that the expected resource
// lines report.
constexpr char kPage[] = "<html>velquin</html>";

TEST_F(StandInTest, ServesFilteredPagesAndDeliversMessagesWithTheirSources) {
    // Each step either waits for a transcript line or plays an event back into the host; "await
    // post" blocks until the host's reply has been posted, so the handlers below must answer each
    // message.
    use_script(
        "# the page loads, then its document and a frame speak\n"
        "await loaded https://velquin.localhost/\n"
        "message-from https://velquin.localhost/index.html {\"call\":1}\n"
        "await post reply-top\n"
        "frame pane https://velquin.localhost/pane.html\n"
        "frame-message pane {\"call\":2}\n"
        "await post reply-frame\n"
        "accelerator-key 83 ctrl+shift\n"
        "accelerator-key 112 alt\n"
        "close\n");
    HostWindow window;
    ICoreWebView2Controller* controller = nullptr;
    ICoreWebView2* web_view = nullptr;
    // Filled by both the top-level and frame message handlers in the order their messages arrive.
    std::vector<std::pair<std::wstring, std::wstring>> messages;  // source, JSON
    // Keys as the controller's handler saw them, with the modifiers the thread held then.
    struct Press {
        COREWEBVIEW2_KEY_EVENT_KIND kind;
        UINT key;
        bool control, shift, alt;
    };
    std::vector<Press> presses;
    // The high bit of GetKeyState is set while the key is down, as the thread sees it at the
    // moment of the call.
    auto down = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
    Handler<ICoreWebView2AcceleratorKeyPressedEventHandler, ICoreWebView2Controller*,
            ICoreWebView2AcceleratorKeyPressedEventArgs*>
        key_pressed(
            [&](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
                Press press{};
                args->get_KeyEventKind(&press.kind);
                args->get_VirtualKey(&press.key);
                press.control = down(VK_CONTROL);
                press.shift = down(VK_SHIFT);
                press.alt = down(VK_MENU);
                presses.push_back(press);
                // Only 'S', which is 83, is marked handled, so the transcript must show handled=1
                // for key 83 and handled=0 for key 112.
                return press.key == 'S' ? args->put_Handled(TRUE) : S_OK;
            });

    Handler<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
            ICoreWebView2WebResourceRequestedEventArgs*>
        serve([&](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
            // Responses are built by the environment, which this handler reaches through
            // ICoreWebView2_2; it releases each reference it took once the response is attached.
            ICoreWebView2_2* view2 = nullptr;
            web_view->QueryInterface(IID_PPV_ARGS(&view2));
            ICoreWebView2Environment* environment = nullptr;
            view2->get_Environment(&environment);
            // Every filtered request, the frame page included, is answered with the same page, so
            // both expected resource lines report 200 and 20 bytes.
            IStream* body = SHCreateMemStream(reinterpret_cast<const BYTE*>(kPage),
                                              static_cast<UINT>(sizeof kPage - 1));
            ICoreWebView2WebResourceResponse* response = nullptr;
            environment->CreateWebResourceResponse(
                body, 200, L"OK", L"Content-Type: text/html; charset=utf-8", &response);
            args->put_Response(response);
            response->Release();
            body->Release();
            environment->Release();
            view2->Release();
            return S_OK;
        });
    Handler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
            ICoreWebView2WebMessageReceivedEventArgs*>
        top_message([&](ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
            LPWSTR source = nullptr;
            LPWSTR json = nullptr;
            args->get_Source(&source);
            args->get_WebMessageAsJson(&json);
            messages.emplace_back(take(source), take(json));
            // The reply is what the script's "await post reply-top" waits for; the transcript then
            // records it as a post to the top document.
            return sender->PostWebMessageAsJson(L"\"reply-top\"");
        });
    Handler<ICoreWebView2FrameWebMessageReceivedEventHandler, ICoreWebView2Frame*,
            ICoreWebView2WebMessageReceivedEventArgs*>
        frame_message(
            [&](ICoreWebView2Frame* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
                LPWSTR source = nullptr;
                LPWSTR json = nullptr;
                args->get_Source(&source);
                args->get_WebMessageAsJson(&json);
                messages.emplace_back(take(source), take(json));
                ICoreWebView2Frame2* frame2 = nullptr;
                // Posting back to a frame needs ICoreWebView2Frame2; the posting result becomes
                // the handler's result.
                sender->QueryInterface(IID_PPV_ARGS(&frame2));
                const HRESULT posted = frame2->PostWebMessageAsJson(L"\"reply-frame\"");
                frame2->Release();
                return posted;
            });
    EventRegistrationToken frame_message_token{};
    Handler<ICoreWebView2FrameCreatedEventHandler, ICoreWebView2*,
            ICoreWebView2FrameCreatedEventArgs*>
        frame_created([&](ICoreWebView2*, ICoreWebView2FrameCreatedEventArgs* args) {
            ICoreWebView2Frame* frame = nullptr;
            args->get_Frame(&frame);
            ICoreWebView2Frame2* frame2 = nullptr;
            frame->QueryInterface(IID_PPV_ARGS(&frame2));
            // Registers the same frame handler on each frame the view creates, overwriting the
            // token each time; the script creates just one frame.
            frame2->add_WebMessageReceived(&frame_message, &frame_message_token);
            frame2->Release();
            frame->Release();
            return S_OK;
        });
    EventRegistrationToken top_message_token{};
    Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
            ICoreWebView2Controller*>
        controller_created([&](HRESULT result, ICoreWebView2Controller* created) {
            EXPECT_EQ(result, S_OK);
            controller = created;
            // The controller parameter is only borrowed for the callback, so one reference is
            // added to keep it after it returns; get_CoreWebView2 hands over its own reference.
            // Both are released at the end of the test.
            controller->AddRef();
            EventRegistrationToken key_token{};
            controller->add_AcceleratorKeyPressed(&key_pressed, &key_token);
            controller->get_CoreWebView2(&web_view);
            ICoreWebView2Settings* settings = nullptr;
            web_view->get_Settings(&settings);
            // Enabled before navigation so the page's messages are delivered to the handler
            // registered below.
            settings->put_IsWebMessageEnabled(TRUE);
            settings->Release();
            // This token is reused for the resource and frame-created registrations, which are
            // never removed.
            EventRegistrationToken token{};
            web_view->add_WebResourceRequested(&serve, &token);
            web_view->AddWebResourceRequestedFilter(L"https://velquin.localhost/*",
                                                    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
            web_view->add_WebMessageReceived(&top_message, &top_message_token);
            ICoreWebView2_4* view4 = nullptr;
            web_view->QueryInterface(IID_PPV_ARGS(&view4));
            view4->add_FrameCreated(&frame_created, &token);
            view4->Release();
            // A null completion handler is passed; the transcript still records the script as
            // "script-added 0" and writes its text to a side file.
            web_view->AddScriptToExecuteOnDocumentCreated(L"window.bridge = 1;", nullptr);
            return web_view->Navigate(L"https://velquin.localhost/index.html");
        });
    Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
            ICoreWebView2Environment*>
        environment_created([&](HRESULT result, ICoreWebView2Environment* environment) {
            EXPECT_EQ(result, S_OK);
            return environment->CreateCoreWebView2Controller(window.handle, &controller_created);
        });
    window.on_close = [&] {
        EXPECT_EQ(top_message.references(), 2U) << "held while registered";
        web_view->remove_WebMessageReceived(top_message_token);
        EXPECT_EQ(top_message.references(), 1U) << "released when removed";
        controller->Close();
    };

    ASSERT_EQ(create_(nullptr, dir_.path().c_str(), nullptr, &environment_created), S_OK);
    ASSERT_TRUE(pump_until("script-done")) << velquin::wintest::read_file(transcript());

    const auto lines = transcript_lines();
    const std::string uri = "https://velquin.localhost/index.html";
    const std::vector<std::string> expected = {
        "environment user-data=" + dir_.path().string(),
        "script-added 0",
        "navigate " + uri,
        "navigation-starting " + uri,
        "resource 200 text/html; charset=utf-8 20 " + uri,
        "content-loading " + uri,
        "loaded " + uri,
        "post top \"reply-top\"",
        "resource 200 text/html; charset=utf-8 20 https://velquin.localhost/pane.html",
        "frame-content-loading pane https://velquin.localhost/pane.html",
        "frame-loaded pane https://velquin.localhost/pane.html",
        "post frame pane \"reply-frame\"",
        "accelerator-key 83 handled=1",
        "accelerator-key 112 handled=0",
        "controller-closed",
        "script-done"};
    // Checks that the expected lines appear in this order as a subsequence; other transcript lines
    // may sit between them.
    std::size_t at = 0;
    for (const auto& line : lines) {
        if (at < expected.size() && line == expected[at]) ++at;
    }
    EXPECT_EQ(at, expected.size())
        << "in order; missing from: " << expected[std::min(at, expected.size() - 1)] << "\n"
        << velquin::wintest::read_file(transcript());
    EXPECT_EQ(velquin::wintest::read_file(transcript().string() + ".script0.js"),
              "window.bridge = 1;");

    ASSERT_EQ(messages.size(), 2U);
    EXPECT_EQ(messages[0].first, L"https://velquin.localhost/index.html");
    EXPECT_EQ(messages[0].second, L"{\"call\":1}");
    EXPECT_EQ(messages[1].first, L"https://velquin.localhost/pane.html");
    EXPECT_EQ(messages[1].second, L"{\"call\":2}");
    // A count of 1 means closing the controller released the registration that was never removed
    // explicitly.
    EXPECT_EQ(frame_message.references(), 1U) << "released when the controller closed";

    ASSERT_EQ(presses.size(), 2U);
    EXPECT_EQ(presses[0].kind, COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN);
    EXPECT_TRUE(presses[0].control && presses[0].shift && !presses[0].alt);
    EXPECT_EQ(presses[1].kind, COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN);
    EXPECT_TRUE(!presses[1].control && presses[1].alt);
    // The modifiers held during the key events must be let go afterwards, or later input on this
    // thread would see Ctrl still down.
    EXPECT_FALSE(down(VK_CONTROL)) << "the keyboard state is given back";
    EXPECT_EQ(key_pressed.references(), 1U) << "released when the controller closed";

    web_view->Release();
    controller->Release();
}

TEST_F(StandInTest, ForcedFailureIsTheCallsAnswer) {
    SetEnvironmentVariableW(L"VELQUIN_WEBVIEW_STANDIN_FAIL_ENVIRONMENT", L"80070002");
    bool called = false;
    Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
            ICoreWebView2Environment*>
        environment_created([&](HRESULT, ICoreWebView2Environment*) {
            called = true;
            return S_OK;
        });

    // The result is returned synchronously; no environment or folder is given, since the call must
    // fail before either is used.
    EXPECT_EQ(create_(nullptr, nullptr, nullptr, &environment_created),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    EXPECT_FALSE(called);
    EXPECT_EQ(environment_created.references(), 1U);
    // The whole transcript is exactly one line, so nothing else was recorded for the failed call.
    EXPECT_EQ(transcript_lines(), std::vector<std::string>{"environment-failed 80070002"});
}

}  // namespace
