#pragma once
// How executables are named on this platform.
#include <string_view>

namespace velquin::platform {

#ifdef _WIN32
inline constexpr std::string_view kExecutableSuffix = ".exe";
#else
inline constexpr std::string_view kExecutableSuffix = "";
#endif

}  // namespace velquin::platform
