#pragma once
// For tests of the Win32 menu natives: the thread's messages, a real window whose procedure
// hands menu messages on, model nodes, and a hand on the popup menu from another thread.
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shell/builtin_state.h"

namespace velquin::wintest {

// Runs the thread's messages until `done` holds or about five seconds have passed.
bool pump_until(const std::function<bool()>& done);
// Runs the messages waiting now, timers of zero delay included.
void pump();

// A plain visible top-level window whose procedure hands menu messages to the natives.
HWND make_menu_window();

// A model node of the kind with the text, its state pointing at `state`.
std::shared_ptr<shell::MenuNode> menu_node(const std::shared_ptr<shell::BuiltinState>& state,
                                           shell::MenuKind kind, std::string text = "");

// Waits on its own thread for the popup menu to be on the screen, notes where, then posts the
// keys to the thread of its owner (the menu's loop reads them). Joined on destruction.
class MenuCloser {
  public:
    MenuCloser(HWND owner, std::vector<WPARAM> keys);
    ~MenuCloser();
    MenuCloser(const MenuCloser&) = delete;
    MenuCloser& operator=(const MenuCloser&) = delete;
    bool saw_menu() const { return menu_ != nullptr; }
    RECT rect() const { return rect_; }

  private:
    std::atomic<HWND> menu_ = nullptr;
    RECT rect_{};
    std::thread thread_;
};

}  // namespace velquin::wintest
