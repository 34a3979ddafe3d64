#pragma once
// An image held for a page: 8-bit RGBA, not premultiplied, rows top to bottom.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "shell/resource_table.h"

namespace velquin::shell {

// What one image may take: at most 16384 pixels a side and 64 MiB of RGBA (4096 x 4096).
inline constexpr std::uint32_t kMaxImageSide = 16384;
inline constexpr std::uint64_t kMaxImageBytes = 64ull * 1024 * 1024;

struct Image : Resource {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;

    std::string_view type_name() const override { return "image"; }
};

// Error when an image of that size would be empty or larger than the bound.
Result<void> check_image_size(std::uint64_t width, std::uint64_t height);

// The size that encoded PNG or JPEG data declares in its header, read before any pixel is
// decoded; nothing when the data is neither or its header is cut short.
struct DeclaredSize {
    std::uint64_t width = 0, height = 0;
};
std::optional<DeclaredSize> declared_image_size(std::span<const std::uint8_t> data);

// What a decoder is to read of encoded data: the largest image of an ICO stored as PNG, else the
// data itself. Refused when empty, or when its header declares a size out of bounds: a few bytes
// can declare a picture of gigabytes, which a decoder would allocate before it could be told.
Result<std::span<const std::uint8_t>> data_to_decode(std::span<const std::uint8_t> data);

// Error when the size is out of bounds or the byte count is not width x height x 4.
Result<Image> image_from_rgba(std::vector<std::uint8_t> rgba, std::uint64_t width,
                              std::uint64_t height);

}  // namespace velquin::shell
