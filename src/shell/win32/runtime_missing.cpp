/*
 * Reports a WebView2 start failure in two places: a line in the log, then a native error box that
 * tells the person what to do. The failing detail is a loader path with its reason, or an HRESULT
 * printed as eight hex digits.
 */
#include "shell/win32/runtime_missing.h"

#include <windows.h>

#include <cstdio>

#include "log/log.h"
#include "shell/win32/text16.h"

namespace velquin::shell::win32 {
namespace {

// MB_TOPMOST and MB_SETFOREGROUND bring the box to the front, because it can appear before any
// window of the program exists.
void tell(const std::string& text) {
    MessageBoxW(nullptr, wide(text).c_str(), L"Velquin",
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
}

// The cast keeps the bits, so a negative HRESULT prints as its unsigned form. For example, E_FAIL
// prints as "0x80004005". Because long is 32 bits on Windows, the output is at most 8 digits,
// which fits the 16-byte buffer with its terminator.
std::string hex(long value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
    return text;
}

}  // namespace

void tell_loader_missing(const std::string& detail) {
    log::log_line("无法加载 WebView2 加载器：" + detail);
    tell(
        "Velquin无法显示窗口：程序文件夹中缺少 Microsoft Edge WebView2 运行时的加载器 "
        "WebView2Loader.dll。\n\n请重新安装Velquin；若问题仍在，请从 Microsoft 官网下载并安装 "
        "Microsoft Edge WebView2 运行时，然后再启动Velquin。");
}

void tell_runtime_missing(long hresult) {
    // The code goes into both the log line and the box text, so a person can report the same
    // number shown in the log.
    log::log_line("无法启动 WebView2 运行时：错误 " + hex(hresult));
    tell("Velquin无法显示窗口：Microsoft Edge WebView2 运行时未安装或无法启动（错误 " +
         hex(hresult) +
         "）。\n\n请从 Microsoft 官网下载并安装 Microsoft Edge WebView2 运行时（Windows 10 和 11 "
         "通常已自带），然后再启动Velquin。");
}

}  // namespace velquin::shell::win32
