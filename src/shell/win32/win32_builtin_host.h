#pragma once
// The built-in groups' native steps on Win32 and WebView2.
#include <memory>

#include "shell/builtin_host.h"

namespace velquin::shell {

class AppState;

namespace win32 {

class Bridge;

std::unique_ptr<BuiltinHost> make_win32_builtin_host(AppState& app, Bridge& bridge);

}  // namespace win32
}  // namespace velquin::shell
