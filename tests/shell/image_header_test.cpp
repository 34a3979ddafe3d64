// Images refused from their header: a few bytes may declare a picture of gigabytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/image.h"
#include "shell/image_codec.h"

namespace velquin::shell {
namespace {

std::uint32_t crc32(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (auto byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_chunk(std::vector<std::uint8_t>& out, const char* type, std::vector<std::uint8_t> data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put_u32(out, crc32(typed));
}

// An RGBA PNG header declaring width x height, then a scrap of compressed data.
std::vector<std::uint8_t> png_declaring(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    put_u32(header, width);
    put_u32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    put_chunk(out, "IHDR", header);
    put_chunk(out, "IDAT", {0x78, 0x9c, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
    put_chunk(out, "IEND", {});
    return out;
}

// A JPEG's start: an APP0 segment, then a baseline frame header of width x height.
std::vector<std::uint8_t> jpeg_declaring(std::uint16_t width, std::uint16_t height) {
    return {0xff,
            0xd8,
            0xff,
            0xe0,
            0x00,
            0x04,
            'J',
            'F',
            0xff,
            0xc0,
            0x00,
            0x11,
            0x08,
            static_cast<std::uint8_t>(height >> 8),
            static_cast<std::uint8_t>(height),
            static_cast<std::uint8_t>(width >> 8),
            static_cast<std::uint8_t>(width),
            0x03};
}

TEST(DeclaredImageSize, IsReadFromPngAndJpegHeaders) {
    auto png = declared_image_size(png_declaring(16384, 3));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 16384u);
    EXPECT_EQ(png->height, 3u);
    auto jpeg = declared_image_size(jpeg_declaring(40000, 7));
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->width, 40000u);
    EXPECT_EQ(jpeg->height, 7u);

    auto damaged = png_declaring(16384, 16384);
    damaged[18] ^= 0xff;  // the header's CRC no longer fits: damaged data, not a size
    const std::vector<std::uint8_t> none[] = {damaged,
                                              {},
                                              {0x89, 'P', 'N', 'G'},
                                              {0xff, 0xd8, 0xff, 0xda, 0x00, 0x02},
                                              {'G', 'I', 'F', '8', '9', 'a'}};
    for (const auto& data : none) EXPECT_FALSE(declared_image_size(data)) << data.size();
}

// The size is judged from the header, before any decoder runs (and so before room for the
// pixels is taken): data that no decoder could read still gets the size's refusal.
TEST(DecodeImage, AnImageDeclaredHugeIsRefusedFromItsHeaderAlone) {
    const std::string want =
        "the image of 16384 x 16384 pixels is too large: at most 16384 pixels a side and 64 MiB "
        "of RGBA (4096 x 4096)";
    auto bomb = png_declaring(16384, 16384);
    ASSERT_LT(bomb.size(), 100u);
    auto broken = bomb;
    broken[broken.size() - 20] ^= 0xff;  // inside the compressed data: undecodable
    for (const auto& data : {bomb, broken}) {
        auto decoded = decode_image(data);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error(), want);
    }
}

}  // namespace
}  // namespace velquin::shell
