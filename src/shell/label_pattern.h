#pragma once
// Wildcard patterns over window and webview labels: `*` any run, `?` one character, the rest
// compared exactly (case included).
#include <string_view>

namespace velquin::shell {

bool label_matches(std::string_view pattern, std::string_view label);

}  // namespace velquin::shell
