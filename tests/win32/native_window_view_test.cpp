// A window of the host itself, with its web view on the stand-in WebView2 runtime: the web
// view's place is the controller's, the developer tools open in the engine, and a window that
// may not close says so.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>

#include "shell/win32/app_state.h"
#include "shell/win32/native_window.h"
#include "shell/win32/window.h"
#include "support.h"

using velquin::shell::WindowFlag;

namespace {

class Win32NativeWindowView : public ::testing::Test {
  protected:
    // A single-threaded COM apartment is opened for the web view. The transcript variable tells
    // the loaded library where to write. The other two variables are cleared so a setting made
    // elsewhere in the process does not carry over.
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        SetEnvironmentVariableW(L"VELQUIN_WEBVIEW_STANDIN_TRANSCRIPT", transcript().c_str());
        SetEnvironmentVariableW(L"VELQUIN_WEBVIEW_STANDIN_SCRIPT", nullptr);
        SetEnvironmentVariableW(L"VELQUIN_WEBVIEW_STANDIN_FAIL_ENVIRONMENT", nullptr);
        const auto dll = (velquin::wintest::programs_dir() / VELQUIN_WEBVIEW_STANDIN_FROM_TESTS)
                             .lexically_normal();
        module_ = LoadLibraryW(dll.c_str());
        ASSERT_NE(module_, nullptr) << dll;
        velquin::config::AppContext context;
        context.identity = {"Velquin", "0.1.20", "cn.marvo.desktop"};
        context.pages = std::make_unique<velquin::config::BuiltInPages>(
            std::span<const velquin::config::BuiltInPage>{});
        app_ = std::make_shared<velquin::shell::AppState>(std::move(context));
        // GetProcAddress returns a generic function pointer. It is cast through void(*)() to the
        // factory type, and the app uses it to create its web view environment.
        app_->create_environment = reinterpret_cast<CreateCoreWebView2EnvironmentWithOptionsFunc>(
            reinterpret_cast<void (*)()>(
                GetProcAddress(module_, kCreateCoreWebView2EnvironmentWithOptionsExport)));
        // The profile goes inside the temporary folder, so nothing outlives the test.
        app_->profile_dir = dir_ / L"profile";
        ASSERT_TRUE(velquin::shell::win32::register_window_classes());
    }

    // The main window is destroyed first, and the test waits for the "controller-closed" line.
    // This way the controller is gone before AppState is dropped and COM is shut down.
    void TearDown() override {
        if (auto record = app_->find_window("main")) DestroyWindow(record->window);
        pump_until("controller-closed");
        app_.reset();
        CoUninitialize();
    }

    std::filesystem::path transcript() const { return dir_ / L"transcript.txt"; }

    // The transcript's first line starting with `prefix`; empty when it has none.
    std::string line_of(const std::string& prefix) const {
        if (!std::filesystem::exists(transcript())) return {};
        std::istringstream lines(velquin::wintest::read_file(transcript()));
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with(prefix)) return line;
        }
        return {};
    }

    // Pumps messages until the transcript has such a line, at most 30 s.
    std::string pump_until(const std::string& prefix) {
        // Each poll re-reads the whole transcript. An empty result after 30 s makes the caller's
        // comparison fail rather than hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            velquin::wintest::pump_messages();
            if (auto line = line_of(prefix); !line.empty()) return line;
            Sleep(10);
        }
        return {};
    }

    velquin::wintest::TempDir dir_;
    HMODULE module_ = nullptr;
    std::shared_ptr<velquin::shell::AppState> app_;
};

}  // namespace

TEST_F(Win32NativeWindowView, WebViewIsTheControllersPlaceAndDevtoolsOpenInTheEngine) {
    velquin::shell::WindowOptions options;
    options.label = "main";
    options.url = "index.html";
    options.width = 640;
    options.height = 400;
    // closable false must show as no Closable flag, while the window stays Decorated.
    options.closable = false;
    ASSERT_TRUE(velquin::shell::win32::open_window(*app_, options));
    // The first "bounds " line means the controller exists and has been placed.
    ASSERT_FALSE(pump_until("bounds ").empty());
    auto record = app_->find_window("main");
    ASSERT_TRUE(record);
    velquin::shell::win32::Win32NativeWindow window(record->window, record->view,
                                                    app_->context.identity);
    RECT client{};
    GetClientRect(record->window, &client);
    const auto place = window.web_view();
    // line_of returns the first matching line, so this checks the controller's first bounds
    // against the client size.
    EXPECT_EQ(pump_until("bounds "),
              "bounds 0 0 " + std::to_string(client.right) + " " + std::to_string(client.bottom));
    EXPECT_EQ(place.x, 0);
    EXPECT_EQ(place.y, 0);
    EXPECT_EQ(place.width, client.right);
    EXPECT_EQ(place.height, client.bottom);
    EXPECT_FALSE(window.has(WindowFlag::Closable));
    EXPECT_TRUE(window.has(WindowFlag::Decorated));

    // No devtools line may appear before the toggle; after it, exactly the line "devtools" must be
    // written.
    EXPECT_TRUE(line_of("devtools").empty());
    window.toggle_devtools();
    EXPECT_EQ(pump_until("devtools"), "devtools");
}
