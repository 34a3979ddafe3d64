/*
 * Exercises the Windows link and folder opening paths. link_launchers turns a link into an ordered
 * list of spawn requests. start_first tries that list in order and reports the text of the last
 * failure. open_folder reports a failure that carries a shell return code.
 */
#include "platform/shell_open.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/fs.h"
#include "platform/win32/link_launch.h"
#include "support.h"

namespace p = velquin::platform;
namespace w = velquin::platform::win32;

TEST(Win32LinkLaunch, RundllWithTheProtocolHandlerThenExplorerWithoutFlags) {
    const auto launchers = w::link_launchers("https://example.invalid/a b");
    ASSERT_EQ(launchers.size(), 2u);
    // The expected program paths come from the same system folder queries, so the test holds
    // wherever Windows is installed.
    wchar_t system[MAX_PATH], windows[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    GetSystemWindowsDirectoryW(windows, MAX_PATH);
    EXPECT_EQ(launchers[0].program, std::filesystem::path(system) / L"rundll32.exe");
    EXPECT_EQ(launchers[0].args, (std::vector<std::string>{"url.dll,FileProtocolHandler",
                                                           "https://example.invalid/a b"}));
    EXPECT_EQ(launchers[1].program, std::filesystem::path(windows) / L"explorer.exe");
    EXPECT_EQ(launchers[1].args, std::vector<std::string>{"https://example.invalid/a b"});
    for (const auto& l : launchers) EXPECT_FALSE(l.no_window);
}

TEST(Win32LinkLaunch, TheFallbackRunsWhenTheFirstCannotStartAndItsFailureIsTold) {
    velquin::wintest::TempDir dir;
    p::SpawnRequest missing, standin;
    missing.program = dir / L"missing.exe";
    standin.program = velquin::wintest::programs_dir() / L"standin.exe";
    standin.args = {"exit=0"};
    // The first request names a file that was never created, so a true result shows that the
    // second request was started instead.
    EXPECT_TRUE(w::start_first({missing, standin}));
    p::SpawnRequest bad = missing;
    // Plain text under an .exe name cannot be loaded as a program, so both requests fail, and the
    // reported error is the second request's bad-format text.
    velquin::wintest::write_file(dir / L"bad.exe", "no program");
    bad.program = dir / L"bad.exe";
    const auto failed = w::start_first({missing, bad});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), p::system_error_text(ERROR_BAD_EXE_FORMAT));
}

TEST(Win32OpenFolder, AMissingFolderGivesAShellExecuteCodeBelow33) {
    velquin::wintest::TempDir dir;
    const auto failure = p::open_folder(dir / L"no such folder");
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->apartment_failed);
    // ShellExecute reports failure with values of 32 or below, so the test accepts the range 0 to
    // 32.
    EXPECT_GE(failure->code, 0);
    EXPECT_LT(failure->code, 33);
}
