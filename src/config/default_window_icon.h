#pragma once
// The icon of every window that sets none: the 32-pixel image of icons/icon.ico, decoded.
#include <array>
#include <cstddef>
#include <cstdint>

namespace velquin::config {

inline constexpr std::uint32_t kDefaultWindowIconSize = 32;
inline constexpr std::size_t kDefaultWindowIconBytes =
    std::size_t{kDefaultWindowIconSize} * kDefaultWindowIconSize * 4;

// Rows top to bottom, RGBA with straight (not premultiplied) alpha.
extern const std::array<std::uint8_t, kDefaultWindowIconBytes> DEFAULT_WINDOW_ICON;

}  // namespace velquin::config
