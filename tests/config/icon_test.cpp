// The icon file is checked with an independent PNG decoder (gdk-pixbuf).
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "config/default_window_icon.h"

namespace velquin::config {
namespace {

struct IcoImage {
    unsigned size;
    std::string png;
};

std::uint32_t le(const std::string& d, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(d[at + i]);
    return v;
}

std::vector<IcoImage> read_ico() {
    std::ifstream in(VELQUIN_ICON_FILE, std::ios::binary);
    const std::string d{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<IcoImage> images;
    if (d.size() < 6 || le(d, 0, 2) != 0 || le(d, 2, 2) != 1) return images;
    for (std::uint32_t i = 0; i < le(d, 4, 2); ++i) {
        const std::size_t e = 6 + 16 * i;
        const unsigned edge = static_cast<std::uint8_t>(d[e]);
        images.push_back({edge == 0 ? 256 : edge, d.substr(le(d, e + 12, 4), le(d, e + 8, 4))});
    }
    return images;
}

GdkPixbuf* decode_png(const std::string& png) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(),
                            nullptr);
    gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf) g_object_ref(pixbuf);
    g_object_unref(loader);
    return pixbuf;
}

TEST(IconFile, SixRgbaPngsInTheRequiredOrder) {
    const auto images = read_ico();
    std::vector<unsigned> sizes;
    for (const IcoImage& image : images) {
        sizes.push_back(image.size);
        ASSERT_GE(image.png.size(), 33u);
        EXPECT_EQ(image.png.substr(0, 8), "\x89PNG\r\n\x1a\n");
        EXPECT_EQ(image.png.substr(12, 4), "IHDR");
        EXPECT_EQ(image.png[24], 8) << "bit depth, " << image.size;
        EXPECT_EQ(image.png[25], 6) << "colour type RGBA, " << image.size;
        GdkPixbuf* pixbuf = decode_png(image.png);
        ASSERT_TRUE(pixbuf);
        EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), static_cast<int>(image.size));
        EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), static_cast<int>(image.size));
        g_object_unref(pixbuf);
    }
    EXPECT_EQ(sizes, (std::vector<unsigned>{32, 16, 24, 48, 64, 256}));
}

TEST(IconFile, ThirtyTwoPixelImageIsTheDefaultWindowIcon) {
    const auto images = read_ico();
    ASSERT_FALSE(images.empty());
    ASSERT_EQ(images[0].size, 32u);
    GdkPixbuf* pixbuf = decode_png(images[0].png);
    ASSERT_TRUE(pixbuf);
    ASSERT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf));
    ASSERT_EQ(gdk_pixbuf_get_n_channels(pixbuf), 4);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 32; ++y)
        rgba.insert(rgba.end(), pixels + y * stride, pixels + y * stride + 128);
    g_object_unref(pixbuf);
    ASSERT_EQ(rgba.size(), DEFAULT_WINDOW_ICON.size());
    EXPECT_TRUE(std::equal(rgba.begin(), rgba.end(), DEFAULT_WINDOW_ICON.begin()));
}

TEST(DefaultWindowIcon, RedSealTransparentCornersWhiteLetter) {
    auto pixel = [](int x, int y) {
        const std::uint8_t* p = &DEFAULT_WINDOW_ICON[static_cast<std::size_t>(y * 32 + x) * 4];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(0, 0)[3], 0);
    EXPECT_EQ(pixel(31, 31)[3], 0);
    EXPECT_EQ(pixel(2, 16), (std::vector<int>{0xc3, 0x27, 0x2b, 255}));
    EXPECT_EQ(pixel(16, 2), (std::vector<int>{0xc3, 0x27, 0x2b, 255}));
    EXPECT_EQ(pixel(9, 8), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(pixel(16, 22), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(pixel(16, 12), (std::vector<int>{0xc3, 0x27, 0x2b, 255}));
}

}  // namespace
}  // namespace velquin::config
