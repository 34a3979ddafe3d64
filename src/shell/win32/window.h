#pragma once
// Native windows with one web view each: creation at the monitor's DPI, resizing, close
// requests and their events.
#include <windows.h>

#include <string>

#include "common/result.h"
#include "shell/window_options.h"

namespace velquin::shell {

class AppState;

namespace win32 {

// The pages' colour, painted from the window's first frame until the page paints.
inline constexpr COLORREF kPageBackground = RGB(0xef, 0xec, 0xe2);

// Main thread: the window classes (once per process).
Result<void> register_window_classes();

// Main thread. Fails when the label is taken or empty.
Result<void> open_window(AppState& app, const WindowOptions& options);

// Main thread: the close request of a window, as from its frame's close button.
void request_close(AppState& app, const std::string& label);

// Main thread: gives the window the keyboard focus and brings it to the front.
void present_window(HWND window);

void emit_window_event(AppState& app, const std::string& label, WindowEvent event);

}  // namespace win32
}  // namespace velquin::shell
