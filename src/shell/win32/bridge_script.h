#pragma once
// The bridge's page half (bridge.js), run in every document before page script.
#include <string_view>

namespace velquin::shell::win32 {

std::string_view bridge_script();

}  // namespace velquin::shell::win32
