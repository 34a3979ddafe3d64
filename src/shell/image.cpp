/*
 * Guards image decoding against sizes out of bounds. data_to_decode narrows ICO input to its
 * largest PNG, reads the width and height a PNG or JPEG header declares without decoding pixels,
 * and refuses them through check_image_size. image_from_rgba applies the same bound to raw RGBA
 * and checks its byte count.
 */
#include "shell/image.h"

#include "shell/ico.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

namespace velquin::shell {

Result<void> check_image_size(std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0)
        return make_error("an image needs a width and a height of 1 or more");
    // The side checks come first, so width * height * 4 cannot overflow: at most 16384 x 16384 x 4
    // bytes. A 4096 x 4096 image is exactly 64 MiB.
    if (width > kMaxImageSide || height > kMaxImageSide || width * height * 4 > kMaxImageBytes) {
        return make_error("the image of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels is too large: at most 16384 pixels a side and 64 MiB of RGBA "
                          "(4096 x 4096)");
    }
    return {};
}

namespace {

std::uint32_t big_endian(std::span<const std::uint8_t> data, std::size_t at, std::size_t bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) value = (value << 8) | data[at + i];
    return value;
}

// The CRC-32 of PNG chunks (ISO 3309), bit by bit: it runs over 17 bytes only.
std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        // 0u - (crc & 1u) is all ones when the low bit is 1 and zero otherwise, so the mask
        // applies the XOR without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

std::optional<DeclaredSize> png_size(std::span<const std::uint8_t> data) {
    constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The signature, then the IHDR chunk: length 13, type, width, height, ..., its CRC. A header
    // whose CRC does not fit is damaged data, which the decoder refuses as such.
    if (data.size() < 33 || !std::equal(std::begin(kSignature), std::end(kSignature), data.begin()))
        return std::nullopt;
    if (big_endian(data, 8, 4) != 13 || data[12] != 'I' || data[13] != 'H' || data[14] != 'D' ||
        data[15] != 'R')
        return std::nullopt;
    // The CRC covers the chunk type and its 13 data bytes (offsets 12 to 28). The stored CRC
    // follows at 29, which is why at least 33 bytes are needed.
    if (crc32(data.subspan(12, 17)) != big_endian(data, 29, 4)) return std::nullopt;
    return DeclaredSize{big_endian(data, 16, 4), big_endian(data, 20, 4)};
}

// The first start-of-frame segment; the segments before it are skipped by their lengths.
std::optional<DeclaredSize> jpeg_size(std::span<const std::uint8_t> data) {
    if (data.size() < 4 || data[0] != 0xff || data[1] != 0xd8) return std::nullopt;
    std::size_t at = 2;
    // Each step needs a marker and a two-byte length in range, so at + 4 <= size keeps those reads
    // in bounds; a frame checks its own extent.
    while (at + 4 <= data.size()) {
        if (data[at] != 0xff) return std::nullopt;
        const std::uint8_t marker = data[at + 1];
        if (marker == 0xff) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            at += 2;  // no length follows these
            continue;
        }
        const std::size_t length = big_endian(data, at + 2, 2);
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            if (at + 9 > data.size()) return std::nullopt;
            // The frame header stores one byte at at+4, then the height at at+5 and the width at
            // at+7.
            return DeclaredSize{big_endian(data, at + 7, 2), big_endian(data, at + 5, 2)};
        }
        if (marker == 0xda || length < 2) return std::nullopt;  // image data before any frame
        // The length counts itself but not the marker, so the next segment starts 2 + length bytes
        // on. A length under 2 would not move past the length field.
        at += 2 + length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<DeclaredSize> declared_image_size(std::span<const std::uint8_t> data) {
    if (auto png = png_size(data)) return png;
    return jpeg_size(data);
}

Result<Image> image_from_rgba(std::vector<std::uint8_t> rgba, std::uint64_t width,
                              std::uint64_t height) {
    if (auto size = check_image_size(width, height); !size) return std::move(size).take_error();
    if (rgba.size() != width * height * 4) {
        return make_error("the RGBA data holds " + std::to_string(rgba.size()) +
                          " bytes; an image of " + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels needs " +
                          std::to_string(width * height * 4));
    }
    Image image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.rgba = std::move(rgba);
    return image;
}

Result<std::span<const std::uint8_t>> data_to_decode(std::span<const std::uint8_t> data) {
    if (data.empty()) return make_error("the image data is empty");
    // An ICO whose largest image is not PNG is left as it is, for the decoder to read or refuse.
    if (auto png = largest_png_in_ico(data)) data = *png;
    // Data whose header cannot be read passes unchecked; only a declared size is refused.
    if (auto declared = declared_image_size(data)) {
        if (auto fits = check_image_size(declared->width, declared->height); !fits) {
            return std::move(fits).take_error();
        }
    }
    return data;
}

}  // namespace velquin::shell
