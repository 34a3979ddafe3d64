/*
 * Checks decode_base64 against fixed tables: well-formed padded text must give the exact bytes,
 * malformed text must fail with one exact message each, and text made by a small encoder inside
 * the test must decode back to its input. Each result is either ok with the bytes or an error
 * string.
 */
#include "commands/base64.h"

#include <gtest/gtest.h>

using velquin::commands::decode_base64;

// Every case is padded to a multiple of four. The three-byte expectation is built with an explicit
// length so that its embedded NUL stays part of the bytes compared.
TEST(Base64, DecodesCanonicalText) {
    struct Case {
        std::string text, bytes;
    } cases[] = {
        {"", ""},
        {"QQ==", "A"},
        {"QUI=", "AB"},
        {"QUJD", "ABC"},
        {"QUJDRA==", "ABCD"},
        {"+/8A", std::string("\xFB\xFF\x00", 3)},
        {"5ZCv5Yqo", "\xE5\x90\xAF\xE5\x8A\xA8"},
    };
    for (const auto& c : cases) {
        const auto r = decode_base64(c.text);
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
        EXPECT_EQ(*r, c.bytes) << c.text;
    }
}

// A length of 1 mod 4 reports the length ("Q" gives 1, "QUJDR" gives 5). Lengths of 2 or 3 mod 4,
// or too many "=", report padding. A bad byte reports its unsigned value and zero-based offset, so
// 0xE5 at index 3 gives 229, offset 3.
TEST(Base64, RefusesWithTheDecoderMessage) {
    struct Case {
        std::string text, message;
    } cases[] = {
        {"QQ", "Invalid padding"},
        {"QUI", "Invalid padding"},
        {"QUJDRA", "Invalid padding"},
        {"QQ===", "Invalid padding"},
        {"QUI==", "Invalid padding"},
        {"Q", "Invalid input length: 1"},
        {"QUJDR", "Invalid input length: 5"},
        {"QUJD\nRA==", "Invalid symbol 10, offset 4."},
        {"QUJD\r\n", "Invalid symbol 13, offset 4."},
        {"QU D", "Invalid symbol 32, offset 2."},
        {"QU-D", "Invalid symbol 45, offset 2."},
        {std::string("QUJ\xE5"), "Invalid symbol 229, offset 3."},
        {"QR==", "Invalid last symbol 82, offset 1."},
        {"QUJ=", "Invalid last symbol 74, offset 2."},
        // "=" in the first or second place of the last group, before it, or followed by data.
        {"====", "Invalid symbol 61, offset 0."},
        {"Q===", "Invalid symbol 61, offset 1."},
        {"QUJD=", "Invalid symbol 61, offset 4."},
        {"QQ==QUJD", "Invalid symbol 61, offset 2."},
        {"QQ=A", "Invalid symbol 61, offset 2."},
    };
    for (const auto& c : cases) {
        const auto r = decode_base64(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error(), c.message) << c.text;
    }
}

TEST(Base64, RoundTripsEveryByteValue) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    // Encoded independently with a tiny reference encoder.
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Lengths 0, 85, 170 and 255 leave remainders 0, 1, 2 and 0 by three. This exercises no
    // padding, "==" and "=".
    for (std::size_t len = 0; len <= bytes.size(); len += 85) {
        const std::string in = bytes.substr(0, len);
        std::string text;
        for (std::size_t i = 0; i < in.size(); i += 3) {
            // Packs up to three bytes into 24 bits, first byte highest. For "A" (0x41), n is
            // 0x410000, both 6-bit groups are 16 and the text is "QQ==", as in the first table.
            std::uint32_t n = static_cast<unsigned char>(in[i]) << 16;
            if (i + 1 < in.size()) n |= static_cast<unsigned char>(in[i + 1]) << 8;
            if (i + 2 < in.size()) n |= static_cast<unsigned char>(in[i + 2]);
            text += kAlphabet[(n >> 18) & 63];
            text += kAlphabet[(n >> 12) & 63];
            // A missing second or third byte turns its symbol into "=".
            text += i + 1 < in.size() ? kAlphabet[(n >> 6) & 63] : '=';
            text += i + 2 < in.size() ? kAlphabet[n & 63] : '=';
        }
        const auto r = decode_base64(text);
        ASSERT_TRUE(r.ok()) << len;
        EXPECT_EQ(*r, in) << len;
    }
}
