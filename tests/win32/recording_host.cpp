/*
 * Supplies a host for native-menu tests that records what reaches pages and windows. Work sent to
 * the main thread goes into one file-level queue that is shared by every host. That queue only
 * runs when the test calls `pump` or `pump_until`, so queued jobs execute on the pumping thread in
 * order. `make_menu_window` and `menu_node` build the real Win32 window and model nodes that the
 * menu natives work on.
 */
#include "recording_host.h"

#include <chrono>
#include <mutex>

#include "shell/win32/native_menus.h"

namespace velquin::wintest {
namespace {

// Jobs for the main thread, from any thread; the test's pump runs them.
std::mutex jobs_mutex;
// Shared by all `RecordingHost` instances and guarded by `jobs_mutex`.
std::vector<std::function<void()>> jobs;

void run_jobs() {
    std::vector<std::function<void()>> now;
    {
        std::lock_guard lock(jobs_mutex);
        // Takes the jobs out under the lock and runs them outside it. A job that queues another
        // job cannot deadlock, and the new job runs on the next pump.
        now.swap(jobs);
    }
    for (auto& job : now) job();
}

// Every query returns an empty or default value. Only `run_standard` leaves a trace. It holds a
// reference, so the host must outlive the window.
class RecordingWindow : public shell::NativeWindow {
  public:
    RecordingWindow(RecordingHost& host, std::string label)
        : host_(host), label_(std::move(label)) {}
    std::string title() const override { return label_; }
    shell::ScreenRect inner() const override { return {}; }
    shell::ScreenRect outer() const override { return {}; }
    double scale_factor() const override { return 1; }
    bool has(shell::WindowFlag) const override { return false; }
    void toggle_maximize() override {}
    std::optional<shell::MonitorFacts> monitor() const override { return std::nullopt; }
    shell::ScreenRect web_view() const override { return {}; }
    void toggle_devtools() override {}
    void run_standard(shell::StandardItem item) override {
        // For example, label "main" with an item whose enum value is 3 records "main:3".
        host_.standard_runs.push_back(label_ + ":" + std::to_string(static_cast<int>(item)));
    }

  private:
    RecordingHost& host_;
    std::string label_;
};

LRESULT CALLBACK menu_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (shell::win32::handle_menu_message(window, message, wparam, lparam)) return 0;
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

// Always accepts the job, but it runs only when the test pumps.
bool RecordingHost::run_on_main(std::function<void()> job) {
    std::lock_guard lock(jobs_mutex);
    jobs.push_back(std::move(job));
    return true;
}

std::unique_ptr<shell::NativeWindow> RecordingHost::window(std::string_view label) {
    return std::make_unique<RecordingWindow>(*this, std::string(label));
}

void pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Jobs run after the waiting messages, so a job sees the effects of those messages.
    run_jobs();
}

bool pump_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // If `done` already holds, this returns true without pumping. Each round waits at most 10 ms
    // for new input.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        pump();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

HWND make_menu_window() {
    // The class is registered once per process. If that fails, every later call returns null.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = menu_window_proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VelquinMenuTestWindow";
        return RegisterClassExW(&wc) != 0;
    }();
    if (!registered) return nullptr;
    HWND window =
        CreateWindowExW(0, L"VelquinMenuTestWindow", L"menus", WS_OVERLAPPEDWINDOW, 50, 50, 400,
                        300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window) ShowWindow(window, SW_SHOWNORMAL);
    return window;
}

std::shared_ptr<shell::MenuNode> menu_node(const std::shared_ptr<shell::BuiltinState>& state,
                                           shell::MenuKind kind, std::string text) {
    auto node = std::make_shared<shell::MenuNode>();
    node->kind = kind;
    // The id and the text are the same string, so the default empty text gives an empty id.
    node->id = text;
    node->text = std::move(text);
    node->state = state;
    return node;
}

}  // namespace velquin::wintest
