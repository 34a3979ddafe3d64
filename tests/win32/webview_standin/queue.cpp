/*
 * Keeps one process-wide task queue drained by a hidden message-only window. post appends a task
 * and posts kRunTask, and the window procedure runs one task per such message on the thread that
 * created the window. A timer on the same window calls the single tick callback. start_queue must
 * run before post or start_ticking, because both use queue().window.
 */
#include "queue.h"

#include <windows.h>

#include <deque>
#include <utility>

namespace standin {
namespace {

// Each kRunTask message pops one task, so every post adds exactly one message for its one task.
constexpr UINT kRunTask = WM_APP + 1;
constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickMilliseconds = 10;

struct Queue {
    HWND window = nullptr;
    std::deque<std::function<void()>> tasks;
    std::function<void()> tick;
};

Queue& queue() {
    static Queue instance;
    return instance;
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kRunTask) {
        if (!queue().tasks.empty()) {
            // The task is moved out and popped before it runs, so a task that posts more work
            // appends behind itself and does not disturb the front.
            auto task = std::move(queue().tasks.front());
            queue().tasks.pop_front();
            task();
        }
        return 0;
    }
    if (message == WM_TIMER && wparam == kTickTimer) {
        if (queue().tick) queue().tick();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

void start_queue() {
    if (queue().window != nullptr) return;
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"VelquinWebViewStandInQueue";
    RegisterClassW(&window_class);
    queue().window = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0,
                                     HWND_MESSAGE, nullptr, window_class.hInstance, nullptr);
}

void post(std::function<void()> task) {
    queue().tasks.push_back(std::move(task));
    PostMessageW(queue().window, kRunTask, 0, 0);
}

bool queue_idle() {
    return queue().tasks.empty();
}

void start_ticking(std::function<void()> tick) {
    queue().tick = std::move(tick);
    // SetTimer with an id already set on this window replaces that timer, so a second call swaps
    // the callback instead of adding a second timer.
    SetTimer(queue().window, kTickTimer, kTickMilliseconds, nullptr);
}

}  // namespace standin
