/*
 * Finds the largest image in ICO data and returns it as a view into the same buffer when that
 * image is stored as PNG. It checks the header for reserved 0 and type 1 and scans the 16-byte
 * entries by width times height. It then bounds-checks the chosen entry's size and offset and
 * compares the PNG signature.
 */
#include "shell/ico.h"

#include <cstring>

namespace velquin::shell {
namespace {

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::size_t kHeader = 6;
constexpr std::size_t kEntry = 16;

std::uint32_t little(std::span<const std::uint8_t> data, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | data[at + static_cast<std::size_t>(i)];
    return value;
}

}  // namespace

std::optional<std::span<const std::uint8_t>> largest_png_in_ico(
    std::span<const std::uint8_t> data) {
    if (data.size() < kHeader || little(data, 0, 2) != 0 || little(data, 2, 2) != 1) {
        return std::nullopt;
    }
    std::size_t count = little(data, 4, 2);
    if (count == 0 || data.size() < kHeader + count * kEntry) return std::nullopt;
    std::size_t best = count;
    std::uint32_t best_area = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t entry = kHeader + i * kEntry;
        // A stored 0 means 256, so a 256 x 256 entry gets area 65536 and beats 48 x 48 (2304); on
        // ties the first entry is kept.
        std::uint32_t width = data[entry] ? data[entry] : 256;
        std::uint32_t height = data[entry + 1] ? data[entry + 1] : 256;
        if (width * height > best_area) {
            best_area = width * height;
            best = i;
        }
    }
    std::size_t entry = kHeader + best * kEntry;
    std::size_t size = little(data, entry + 8, 4);
    std::size_t offset = little(data, entry + 12, 4);
    // Written as size > data.size() - offset so that offset + size cannot overflow.
    if (offset > data.size() || size > data.size() - offset || size < sizeof kPngSignature) {
        return std::nullopt;
    }
    auto image = data.subspan(offset, size);
    if (std::memcmp(image.data(), kPngSignature, sizeof kPngSignature) != 0) return std::nullopt;
    return image;
}

}  // namespace velquin::shell
