#pragma once
// Icon files (ICO) whose images are stored as PNG, as modern ones are: gdk-pixbuf reads only
// the older bitmap entries.
#include <cstdint>
#include <optional>
#include <span>

namespace velquin::shell {

// The PNG data of the icon's largest image, when the data is an ICO file and that image is
// stored as PNG.
std::optional<std::span<const std::uint8_t>> largest_png_in_ico(std::span<const std::uint8_t> data);

}  // namespace velquin::shell
