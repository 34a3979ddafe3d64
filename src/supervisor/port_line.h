#pragma once
// The backend's readiness line: "... Tomcat started on port 8080 (http) ...".
#include <cstdint>
#include <optional>
#include <string_view>

namespace velquin::supervisor {

inline constexpr std::string_view kPortLineText = "Tomcat started on port";

// The port named by the text after kPortLineText: the first token that is not white space,
// trimmed of non-digits at both ends, all digits, at most 65535.
std::optional<std::uint16_t> parse_port(std::string_view rest);

}  // namespace velquin::supervisor
