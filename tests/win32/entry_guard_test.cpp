// The built executable's single-instance guard: real processes, the real mutex name.
#include <gtest/gtest.h>
#include <windows.h>

#include <regex>

#include "platform/fs.h"
#include "platform/process.h"
#include "program_run.h"
#include "support.h"

namespace p = velquin::platform;
using velquin::wintest::TempDir;

namespace {

constexpr const wchar_t* kMutexName = L"cn.marvo.desktop.single.instance";

// The built program's path, relative to the test programs' folder through a build-supplied macro.
std::filesystem::path program() {
    return (velquin::wintest::programs_dir() / VELQUIN_EXE_FROM_TESTS).lexically_normal();
}

// Runs velquin.exe with APPDATA in `appdata`, pumping this thread's messages meanwhile (the
// second instance restores windows that this thread owns). A first instance finds no web-view
// loader beside the built program: its message box is answered.
std::optional<int> run_velquin(const TempDir& appdata, bool first = false) {
    p::SpawnRequest r;
    r.program = program();
    r.set_env = {{"APPDATA", p::path_to_utf8_lossy(appdata.path())}};
    auto child = p::spawn(r);
    EXPECT_TRUE(child) << child.error();
    if (!child) return std::nullopt;
    if (first) velquin::wintest::answer_message_box(static_cast<DWORD>(child->id()), 60);
    for (;;) {
        // Polls rather than blocks: an error fails the test, an exit code ends the loop, and while
        // the child runs this thread waits at most 50 ms for messages and dispatches them.
        const auto state = child->try_wait();
        if (!state) {
            ADD_FAILURE() << state.error();
            return std::nullopt;
        }
        if (*state) return *state;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
}

// APPDATA points at the temporary folder, so each run's log lands there and starts empty.
std::string log_of(const TempDir& appdata) {
    return velquin::wintest::read_file(appdata / L"cn.marvo.desktop\\desktop.log");
}

}  // namespace

TEST(Win32EntryGuard, ASecondInstanceExitsZeroWithItsOneLogLine) {
    // Holding a mutex under the guard's name makes the spawned child a second instance; it must
    // exit 0, having written only the one line the regex allows: a bracketed positive number, then
    // the already-running message.
    HANDLE first = CreateMutexW(nullptr, FALSE, kMutexName);
    ASSERT_NE(first, nullptr);
    TempDir appdata;
    EXPECT_EQ(run_velquin(appdata), 0);
    EXPECT_TRUE(std::regex_match(
        log_of(appdata),
        std::regex("\\[[1-9][0-9]*\\] 已有Velquin实例在运行，激活既有窗口后本实例退出\n")))
        << log_of(appdata);
    CloseHandle(first);
}

TEST(Win32EntryGuard, AnObjectOfAnotherKindUnderTheNameMakesAFirstInstance) {
    // An event, not a mutex, holds the name here; the child must still treat itself as the first
    // instance and reach the web-view failure instead of the already-running message.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, kMutexName);
    ASSERT_NE(event, nullptr);
    TempDir appdata;
    // A first instance: without the web-view loader beside it, it says so and ends with 1.
    EXPECT_EQ(run_velquin(appdata, true), 1);
    EXPECT_EQ(log_of(appdata).find("已有Velquin实例在运行"), std::string::npos) << log_of(appdata);
    EXPECT_NE(log_of(appdata).find("WebView2"), std::string::npos) << log_of(appdata);
    CloseHandle(event);
}

TEST(Win32EntryGuard, TheRunningWindowIsRestoredFromMinimisedOrMaximised) {
    HANDLE first = CreateMutexW(nullptr, FALSE, kMutexName);
    ASSERT_NE(first, nullptr);
    // Each state gets a fresh window and APPDATA folder; the child's run must leave the window
    // neither minimised nor maximised, and still visible.
    for (const int state : {SW_MINIMIZE, SW_MAXIMIZE}) {
        HWND window = CreateWindowExW(0, L"STATIC", L"Velquin", WS_OVERLAPPEDWINDOW, 100, 100, 400,
                                      300, nullptr, nullptr, nullptr, nullptr);
        if (window == nullptr) {
            // The mutex is released before skipping, because GTEST_SKIP returns from the test
            // body.
            CloseHandle(first);
            GTEST_SKIP() << "no window can be made here (no display for Wine)";
        }
        ShowWindow(window, state);
        ASSERT_TRUE(state == SW_MINIMIZE ? IsIconic(window) : IsZoomed(window));
        TempDir appdata;
        EXPECT_EQ(run_velquin(appdata), 0);
        EXPECT_FALSE(IsIconic(window)) << state;
        EXPECT_FALSE(IsZoomed(window)) << state;
        EXPECT_TRUE(IsWindowVisible(window));
        DestroyWindow(window);
    }
    CloseHandle(first);
}
