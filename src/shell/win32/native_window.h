#pragma once
// One window of the Win32 host as the built-in groups see it, from the window's own state.
// Main thread; all figures in physical pixels.
#include <windows.h>

#include <memory>

#include "config/app_context.h"
#include "shell/builtin_host.h"

namespace velquin::shell::win32 {

class WebViewHost;

class Win32NativeWindow : public NativeWindow {
  public:
    // Without a view (not made yet, or none), the web view is taken to fill the client area.
    Win32NativeWindow(HWND window, std::shared_ptr<WebViewHost> view, config::AppIdentity identity);

    std::string title() const override;
    ScreenRect inner() const override;
    ScreenRect outer() const override;
    double scale_factor() const override;
    bool has(WindowFlag flag) const override;
    void toggle_maximize() override;
    std::optional<MonitorFacts> monitor() const override;
    ScreenRect web_view() const override;
    void toggle_devtools() override;
    void run_standard(StandardItem item) override;

  private:
    void run_editing(const char* command);
    void show_about();

    HWND window_;
    std::shared_ptr<WebViewHost> view_;
    config::AppIdentity identity_;
};

}  // namespace velquin::shell::win32
