/*
 * Implements the menu test helpers: draining and waiting on the thread's message queue, a window
 * class whose procedure gives handle_menu_message the first look at each message, model node
 * construction, and MenuCloser. MenuCloser watches for the popup menu from a second thread while
 * the test's thread is blocked inside the menu's modal loop, then feeds that loop keys by posting
 * them to the owner window. The window class is registered at most once per process, on first use.
 */
#include "menu_test_support.h"

#include <chrono>

#include "shell/win32/native_menus.h"

namespace velquin::wintest {
namespace {

LRESULT CALLBACK menu_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Returning 0 when the natives claim a message keeps DefWindowProcW from acting on it as well.
    if (shell::win32::handle_menu_message(window, message, wparam, lparam)) return 0;
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

void pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool pump_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        pump();
        // Sleeps up to 10 ms or until input arrives, so the loop neither spins nor waits past a
        // new message.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

HWND make_menu_window() {
    // A static local is initialised once, so registration is tried once; if it failed, every later
    // call returns null without retrying.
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
    // The id is the text as well, so tests identify clicks by the text, e.g. {"id", "打开"}.
    node->id = text;
    node->text = std::move(text);
    node->state = state;
    return node;
}

MenuCloser::MenuCloser(HWND owner, std::vector<WPARAM> keys)
    : thread_([this, owner, keys] {
          // Polls up to 500 times at 10 ms, about five seconds, stopping once menu_ is set; rect_
          // is filled before menu_.
          for (int i = 0; i < 500 && !menu_; ++i) {
              HWND found = FindWindowW(L"#32768", nullptr);  // the system's popup menu class
              if (found && IsWindowVisible(found)) {
                  GetWindowRect(found, &rect_);
                  menu_ = found;
              }
              Sleep(10);
          }
          // The keys are posted once the search ends, whether or not a menu was found; the modal
          // menu loop on the owner's thread reads them.
          for (WPARAM key : keys) PostMessageW(owner, WM_KEYDOWN, key, 0);
      }) {}

MenuCloser::~MenuCloser() {
    // Joining waits until the keys have been posted, so the thread never outlives this object.
    thread_.join();
}

}  // namespace velquin::wintest
