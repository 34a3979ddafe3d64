#pragma once
// Semantic Versioning 2.0.0 texts.
#include <optional>
#include <string_view>

#include "config/app_context.h"

namespace velquin::config {

// "MAJOR.MINOR.PATCH[-PRE][+BUILD]"; nothing when the text is not a valid version.
std::optional<SemVer> parse_semver(std::string_view text);

}  // namespace velquin::config
