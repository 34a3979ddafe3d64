#pragma once
// The colour behind the shell's own pages (the body of ui/index.html and ui/error.html): windows
// and web views take it from their first frame, so a wait for the engine looks like the page.
#include <string_view>

namespace velquin::config {

inline constexpr std::string_view kPageBackground = "#efece2";

}  // namespace velquin::config
