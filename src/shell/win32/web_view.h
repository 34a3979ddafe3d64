#pragma once
// One window's WebView2: its controller, settings, the page host, the navigation policy and
// the bridge's transport (web messages of the top document and of each frame).
#include <windows.h>

#include <wrl/client.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "shell/win32/webview2.h"
#include "shell/window_options.h"

namespace velquin::shell {

class AppState;

namespace win32 {

// The shell's own page host: a private origin of the web view, served by the host itself.
inline constexpr const char* kPageScheme = "https";
inline constexpr const char* kPageHost = "velquin.localhost";
inline constexpr const char* kPageHostOrigin = "https://velquin.localhost";

// "https://velquin.localhost/<page>" for a page name such as "index.html"; an absolute URL
// as is.
std::string page_url(const std::string& page);

// The frame number of the top document.
inline constexpr std::uint64_t kTopFrame = 0;

class WebViewHost : public std::enable_shared_from_this<WebViewHost> {
  public:
    WebViewHost(AppState& app, WindowOptions options, HWND window);
    WebViewHost(const WebViewHost&) = delete;
    WebViewHost& operator=(const WebViewHost&) = delete;

    // Asks for the environment and the controller; the first page loads once both are there.
    void start();
    void navigate(const std::string& url);
    void fit_to_window();
    void parent_moved();
    void take_focus();
    void close();

    // The controller's place in the window's client area; none before the controller is there.
    std::optional<RECT> bounds() const;
    // WebView2 can open its developer tools but not close them.
    void open_devtools();
    // Runs the script in the top document, its result unused.
    void run_script(const std::string& script);

    // A message to the document of the frame (kTopFrame: the top document).
    void post(std::uint64_t frame, const std::string& json);
    // False once the frame is gone.
    bool has_frame(std::uint64_t frame) const;

    const std::string& label() const { return options_.label; }
    // The address of the top document; empty before the first.
    std::string source() const;

  private:
    void on_controller(ICoreWebView2Controller* controller);
    void apply_settings();
    void serve_pages();
    void watch_navigation();
    void watch_messages();
    void watch_frames();
    void add_frame(ICoreWebView2Frame* frame);

    AppState& app_;
    WindowOptions options_;
    HWND window_;
    Microsoft::WRL::ComPtr<ICoreWebView2Environment> environment_;
    Microsoft::WRL::ComPtr<ICoreWebView2Controller> controller_;
    Microsoft::WRL::ComPtr<ICoreWebView2> view_;
    std::map<std::uint64_t, Microsoft::WRL::ComPtr<ICoreWebView2Frame2>> frames_;
    std::uint64_t next_frame_ = 1;
    std::optional<std::string> url_;  // to load once the controller is ready
    bool ready_ = false;
    bool closed_ = false;
};

}  // namespace win32
}  // namespace velquin::shell
