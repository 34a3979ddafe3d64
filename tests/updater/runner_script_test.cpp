/*
 * Pins the exact batch text that cmd_runner_script builds from an executable name and an installer
 * file name.
 */
#include "updater/runner_script.h"

#include <gtest/gtest.h>

namespace velquin::updater {
namespace {

TEST(CmdRunnerScript, IsTheEighteenLineBatchText) {
    // The script polls for the running image up to 90 times, then runs the installer silently into
    // %MARVO_INSTALL_DIR%, which is read from the environment at run time rather than written in.
    // It then deletes the installer, restarts the executable if it exists, deletes itself and
    // returns the installer's code.
    const std::string expected =
        "@echo off\r\n"
        "setlocal enabledelayedexpansion\r\n"
        "set /a tries=0\r\n"
        ":wait\r\n"
        "tasklist /FI \"IMAGENAME eq 速学.exe\" 2>NUL | find /I \"速学.exe\" >NUL\r\n"
        "if not errorlevel 1 (\r\n"
        "  set /a tries+=1\r\n"
        "  if !tries! GEQ 90 goto :run\r\n"
        "  ping -n 2 127.0.0.1 >NUL\r\n"
        "  goto :wait\r\n"
        ")\r\n"
        ":run\r\n"
        "\"%TEMP%\\marvo-setup-0.2-x64-setup.exe\" /S /D=%MARVO_INSTALL_DIR%\r\n"
        "set RC=%ERRORLEVEL%\r\n"
        "del \"%TEMP%\\marvo-setup-0.2-x64-setup.exe\" >NUL 2>&1\r\n"
        "if exist \"%MARVO_INSTALL_DIR%\\速学.exe\" start \"\" "
        "\"%MARVO_INSTALL_DIR%\\速学.exe\"\r\n"
        "del \"%~f0\" >NUL 2>&1\r\n"
        "exit /b %RC%\r\n";
    EXPECT_EQ(cmd_runner_script("速学.exe", "marvo-setup-0.2-x64-setup.exe"), expected);
}

TEST(CmdRunnerScript, InsertedTextsAreNotFilledAgain) {
    // Names holding placeholders such as {1} and {0} come through as written rather than being
    // replaced by the other argument.
    const std::string script = cmd_runner_script("a{1}.exe", "b{0}");
    EXPECT_NE(script.find("IMAGENAME eq a{1}.exe"), std::string::npos);
    EXPECT_NE(script.find("\"%TEMP%\\b{0}\" /S"), std::string::npos);
}

}  // namespace
}  // namespace velquin::updater
