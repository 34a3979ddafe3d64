#pragma once
// Small encoded images for the decoding tests, made with WIC's own encoders or by hand.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velquin::wintest {

// The picture `bgra` (32 bits a pixel, rows top to bottom) encoded in the container (PNG,
// JPEG, GIF, BMP, TIFF) with the pixel format the encoder is given.
std::string wic_encoded(const GUID& container, const GUID& pixel_format, UINT width, UINT height,
                        const std::vector<std::uint8_t>& bgra);

// An icon file with one bitmap image per entry, each a single BGRA colour.
struct IconEntry {
    std::uint32_t width, height;
    std::uint32_t bgra;       // 0xAARRGGBB
    bool with_pixels = true;  // else only the bitmap's header, declaring the size
};
std::string bitmap_icon(const std::vector<IconEntry>& entries);

// An icon file whose single entry is the PNG data.
std::string png_icon(const std::string& png);

}  // namespace velquin::wintest
