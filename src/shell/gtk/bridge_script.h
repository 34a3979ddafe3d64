#pragma once
// The script injected into every frame at document start. It defines one non-writable global,
// `__velquin_bridge`, with `invoke(command, args)` (a Promise of the answer, rejected with the
// error text), `listen(event, handler)` (a Promise of the event id), `unlisten(event, id)` and
// `dispatch`, through which the shell delivers events to the main frame.
#include <string_view>

namespace velquin::shell {

inline constexpr std::string_view kBridgeScheme = "velquin-ipc";
inline constexpr std::string_view kBridgeGlobal = "__velquin_bridge";

extern const char* const kBridgeScript;

}  // namespace velquin::shell
