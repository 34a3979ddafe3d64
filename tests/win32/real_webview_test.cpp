// The host with Microsoft's own loader and runtime, where a machine has both (a Windows
// machine with the runtime, the SDK's WebView2Loader.dll named by VELQUIN_REAL_WEBVIEW2_LOADER).
// Under Wine neither exists and the test says so.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "program_run.h"

using velquin::wintest::ProgramLayout;
using velquin::wintest::ProgramRun;

namespace {

// Where Microsoft documents the installed runtime's version (per machine, then per user).
bool runtime_installed() {
    const wchar_t* key =
        L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\"
        L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
    const wchar_t* user_key =
        L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
    wchar_t version[64] = {};
    DWORD size = sizeof version;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, L"pv", RRF_RT_REG_SZ, nullptr, version, &size) ==
            ERROR_SUCCESS &&
        version[0] && std::wstring(version) != L"0.0.0.0") {
        return true;
    }
    size = sizeof version;
    return RegGetValueW(HKEY_CURRENT_USER, user_key, L"pv", RRF_RT_REG_SZ, nullptr, version,
                        &size) == ERROR_SUCCESS &&
           version[0] && std::wstring(version) != L"0.0.0.0";
}

std::filesystem::path real_loader() {
    wchar_t path[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableW(L"VELQUIN_REAL_WEBVIEW2_LOADER", path, MAX_PATH);
    return n == 0 || n >= MAX_PATH ? std::filesystem::path() : std::filesystem::path(path);
}

}  // namespace

TEST(Win32RealWebView, TheMainWindowShowsAndClosesWithTheRealRuntime) {
    const auto loader = real_loader();
    if (loader.empty() || !std::filesystem::is_regular_file(loader)) {
        GTEST_SKIP() << "no real WebView2Loader.dll (set VELQUIN_REAL_WEBVIEW2_LOADER to the "
                        "SDK's x64 loader to run this test)";
    }
    if (!runtime_installed()) {
        GTEST_SKIP() << "the Microsoft Edge WebView2 runtime is not installed here";
    }
    ProgramRun run(ProgramLayout{.loader = false});
    std::filesystem::copy_file(loader, run.app_dir() / L"WebView2Loader.dll");
    ASSERT_TRUE(run.start());
    // The window shows, the backend starts and nothing is refused for a while.
    HWND window = nullptr;
    for (int i = 0; i < 300 && !window; ++i) {
        window = FindWindowW(nullptr, L"Velquin");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(window, nullptr) << run.log();
    EXPECT_FALSE(run.wait(10)) << run.log();
    EXPECT_EQ(run.log().find("WebView2"), std::string::npos) << run.log();
    PostMessageW(window, WM_CLOSE, 0, 0);
    const auto code = run.wait(60);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0u) << run.log();
}
