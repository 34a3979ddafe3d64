#pragma once
// The built-in groups' native steps on GTK and WebKitGTK.
#include <memory>

#include "shell/builtin_host.h"
#include "shell/shell.h"

namespace velquin::shell {

struct BridgeState;

std::unique_ptr<BuiltinHost> make_gtk_builtin_host(BridgeState& bridge);

Json gtk_bundle_type(const AppHandle& app);

}  // namespace velquin::shell
