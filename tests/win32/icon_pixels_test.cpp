// Icons at menu and tray size: the pixels Windows gets, and the GDI objects made of them.
#include <gtest/gtest.h>
#include <windows.h>

#include "shell/win32/icon_pixels.h"

namespace velquin::shell::win32 {
namespace {

// Left half opaque red, right half blue at alpha 128.
Image half_and_half(std::uint32_t side) {
    Image image;
    image.width = image.height = side;
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            const bool left = x < side / 2;
            // Bytes are RGBA: red 255 at alpha 255 on the left, blue 255 at alpha 128 on the
            // right.
            const std::uint8_t px[] = {static_cast<std::uint8_t>(left ? 255 : 0), 0,
                                       static_cast<std::uint8_t>(left ? 0 : 255),
                                       static_cast<std::uint8_t>(left ? 255 : 128)};
            image.rgba.insert(image.rgba.end(), px, px + 4);
        }
    }
    return image;
}

std::vector<std::uint8_t> pixel(const IconPixels& p, int x, int y) {
    // IconPixels are square, size per side, four BGRA bytes per pixel in row order.
    auto at = p.bgra.begin() + (static_cast<std::ptrdiff_t>(y) * p.size + x) * 4;
    return {at, at + 4};
}

TEST(IconPixels, ScaledDownAndUpAsBgraStraightOrPremultiplied) {
    // 64 scales down by four and 8 up by two, both to 16. Red comes out as B=0, G=0, R=255, and
    // blue keeps alpha 128; when premultiplied, its blue byte becomes 255 * 128 / 255 = 128.
    for (std::uint32_t side : {64u, 8u}) {
        const Image image = half_and_half(side);
        const IconPixels straight = scale_icon(image, 16, false);
        ASSERT_EQ(straight.bgra.size(), 16u * 16 * 4);
        EXPECT_EQ(pixel(straight, 0, 0), (std::vector<std::uint8_t>{0, 0, 255, 255})) << side;
        EXPECT_EQ(pixel(straight, 15, 15), (std::vector<std::uint8_t>{255, 0, 0, 128})) << side;
        const IconPixels premultiplied = scale_icon(image, 16, true);
        EXPECT_EQ(pixel(premultiplied, 15, 0), (std::vector<std::uint8_t>{128, 0, 0, 128})) << side;
    }
}

TEST(IconPixels, AnOddRatioAveragesTheCoveredPixels) {
    Image image;
    image.width = 3;
    image.height = 1;
    image.rgba = {0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 0};
    // Alpha averages to (255 + 255 + 0) / 3 = 170, while colour counts only by alpha: (0 * 255 +
    // 255 * 255) / 510 = 127.5, rounded to 128; an unweighted mean would give 85.
    const IconPixels one = scale_icon(image, 1, false);
    // Two opaque pixels (black, white) and a transparent one: grey at two thirds alpha.
    EXPECT_EQ(pixel(one, 0, 0), (std::vector<std::uint8_t>{128, 128, 128, 170}));
}

TEST(IconPixels, TheIconAndTheBitmapHaveTheSizeAndDepthAsked) {
    const IconPixels pixels = scale_icon(half_and_half(32), 20, false);
    HICON icon = make_icon(pixels);
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    // GetIconInfo hands back its own copies of the colour and mask bitmaps, which is why both are
    // deleted before the icon.
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP color{};
    GetObjectW(info.hbmColor, sizeof color, &color);
    EXPECT_EQ(color.bmWidth, 20);
    EXPECT_EQ(color.bmHeight, 20);
    EXPECT_EQ(color.bmBitsPixel, 32);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
}

}  // namespace
}  // namespace velquin::shell::win32
