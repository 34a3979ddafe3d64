// Decoding with WIC: the same answers as on Linux for good, foreign, damaged and oversized data.
#include <gtest/gtest.h>
#include <wincodec.h>
#include <windows.h>

#include <span>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "shell/image.h"
#include "shell/image_codec.h"

using velquin::shell::check_image_size;
using velquin::shell::decode_image;
using velquin::wintest::bitmap_icon;
using velquin::wintest::png_icon;
using velquin::wintest::wic_encoded;

namespace {

// The whole message for data that is neither PNG, JPEG nor ICO, including GIF, BMP and TIFF that
// WIC itself could encode.
constexpr const char* kNotOurs = "the image is not PNG, JPEG or ICO data";
// Only a prefix: the decoder's own reason follows it, so tests match the start and require more
// text after it.
constexpr const char* kUndecodable = "the image cannot be decoded: ";

// Pixels of one colour, BGRA.
std::vector<std::uint8_t> filled(UINT width, UINT height, std::uint32_t argb) {
    // Each pixel's ARGB word is written low byte first, giving B, G, R, A: 0x80ff0000 becomes 00
    // 00 ff 80, which is red at alpha 0x80.
    std::vector<std::uint8_t> out;
    for (UINT i = 0; i < width * height; ++i) {
        for (int shift : {0, 8, 16, 24}) out.push_back(static_cast<std::uint8_t>(argb >> shift));
    }
    return out;
}

auto decoded(const std::string& data) {
    // The string's bytes are viewed as unsigned bytes through a span, without copying.
    return decode_image(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

std::vector<std::uint8_t> pixel(const velquin::shell::Image& image, std::size_t x, std::size_t y) {
    // Decoded images are RGBA, row by row, width pixels per row.
    auto at = image.rgba.begin() + static_cast<std::ptrdiff_t>((y * image.width + x) * 4);
    return {at, at + 4};
}

}  // namespace

TEST(Win32DecodeImage, PngKeepsStraightAlphaAndRowOrder) {
    // Top row half-transparent red, bottom row opaque green.
    auto bgra = filled(3, 1, 0x80ff0000);
    auto bottom = filled(3, 1, 0xff00ff00);
    bgra.insert(bgra.end(), bottom.begin(), bottom.end());
    auto image =
        decoded(wic_encoded(GUID_ContainerFormatPng, GUID_WICPixelFormat32bppBGRA, 3, 2, bgra));
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width, 3u);
    EXPECT_EQ(image->height, 2u);
    // Red keeps 255 beside alpha 128, so alpha stays straight rather than premultiplied, and the
    // top row is still row 0.
    EXPECT_EQ(pixel(*image, 2, 0), (std::vector<std::uint8_t>{255, 0, 0, 128}));
    EXPECT_EQ(pixel(*image, 0, 1), (std::vector<std::uint8_t>{0, 255, 0, 255}));
}

TEST(Win32DecodeImage, JpegIsOpaqueRgba) {
    auto image = decoded(wic_encoded(GUID_ContainerFormatJpeg, GUID_WICPixelFormat24bppBGR, 16, 8,
                                     filled(16, 8, 0xff2040c0)));
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width, 16u);
    EXPECT_EQ(image->height, 8u);
    auto p = pixel(*image, 5, 5);
    // JPEG is lossy, so each channel may drift by up to 8 from the encoded 0x20, 0x40 and 0xc0;
    // alpha must be exactly opaque.
    EXPECT_NEAR(p[0], 0x20, 8);
    EXPECT_NEAR(p[1], 0x40, 8);
    EXPECT_NEAR(p[2], 0xc0, 8);
    EXPECT_EQ(p[3], 255);
}

TEST(Win32DecodeImage, IconGivesItsLargestImageWhetherBitmapOrPng) {
    // The 32 x 32 entry sits in the middle of the directory, so it is picked by size, not
    // position; its 0xff0000ff is opaque blue.
    auto bitmaps = decoded(bitmap_icon({{16, 16, 0xffff0000}, {32, 32, 0xff0000ff}, {8, 8, 0}}));
    ASSERT_TRUE(bitmaps) << bitmaps.error();
    EXPECT_EQ(bitmaps->width, 32u);
    EXPECT_EQ(bitmaps->height, 32u);
    EXPECT_EQ(pixel(*bitmaps, 3, 3), (std::vector<std::uint8_t>{0, 0, 255, 255}));

    // A PNG stored inside an icon decodes to the PNG's own 4 x 4 pixels.
    auto png = decoded(png_icon(wic_encoded(GUID_ContainerFormatPng, GUID_WICPixelFormat32bppBGRA,
                                            4, 4, filled(4, 4, 0xff00ff00))));
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ(png->width, 4u);
    EXPECT_EQ(pixel(*png, 1, 1), (std::vector<std::uint8_t>{0, 255, 0, 255}));
}

TEST(Win32DecodeImage, RefusalsTable) {
    const std::string png = wic_encoded(GUID_ContainerFormatPng, GUID_WICPixelFormat32bppBGRA, 20,
                                        20, filled(20, 20, 0xff123456));
    const std::string jpeg = wic_encoded(GUID_ContainerFormatJpeg, GUID_WICPixelFormat24bppBGR, 64,
                                         64, filled(64, 64, 0xff654321));
    auto other = [](const GUID& container, const GUID& format) {
        return wic_encoded(container, format, 4, 4, filled(4, 4, 0xffffffff));
    };
    // A baseline JPEG frame header declaring 20000 x 20000, and nothing after it.
    const std::string jpeg_bomb("\xff\xd8\xff\xc0\x00\x11\x08\x4e\x20\x4e\x20\x03", 12);
    // The expected text comes from check_image_size itself, so the test follows that message; the
    // decoder must return it unchanged.
    const std::string too_large = check_image_size(20000, 20000).error();
    const struct {
        const char* name;
        std::string data;
        std::string error;  // a prefix for kUndecodable
    } cases[] = {
        {"empty", "", "the image data is empty"},
        {"text", "just some text, no picture", kNotOurs},
        {"GIF", other(GUID_ContainerFormatGif, GUID_WICPixelFormat8bppIndexed), kNotOurs},
        {"BMP", other(GUID_ContainerFormatBmp, GUID_WICPixelFormat32bppBGRA), kNotOurs},
        {"TIFF", other(GUID_ContainerFormatTiff, GUID_WICPixelFormat32bppBGRA), kNotOurs},
        {"PNG cut short", png.substr(0, png.size() / 2), kUndecodable},
        {"PNG signature only", png.substr(0, 8), kUndecodable},
        {"JPEG cut short", jpeg.substr(0, jpeg.size() / 3), kUndecodable},
        {"JPEG declaring a huge picture", jpeg_bomb, too_large},
        // Refused before its pixels would be taken, by the size check or by the decoder.
        {"icon whose bitmap declares a huge picture", bitmap_icon({{20000, 20000, 0, false}}),
         kUndecodable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = decoded(c.data);
        ASSERT_FALSE(image);
        // c.error is compared by content with kUndecodable to tell the prefix cases from the exact
        // ones.
        if (c.error == kUndecodable) {
            EXPECT_TRUE(image.error().starts_with(kUndecodable)) << image.error();
            EXPECT_GT(image.error().size(), c.error.size());
        } else {
            EXPECT_EQ(image.error(), c.error);
        }
    }
}
