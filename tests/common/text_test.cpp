/*
 * Table and spot tests for the UTF-8 helpers: validity, lossy repair, trimming by the Unicode
 * White_Space property, and prefixes counted in scalar values.
 */
#include "common/text.h"

#include <gtest/gtest.h>

namespace t = velquin::text;

TEST(Utf8, ValidityTable) {
    struct Case {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"\xE5\x90\xAF\xE5\x8A\xA8", true},  // 启动
        {"\xF0\x9F\x98\x80", true},
        {"\xC0\xAF", false},          // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xE5\x90", false},          // truncated
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xFF", false},
    };
    // Invalid rows cover what a check of lead bytes alone would pass: overlong forms, encoded
    // surrogates, truncated sequences and values above U+10FFFF.
    for (const auto& c : cases) EXPECT_EQ(t::is_valid_utf8(c.bytes), c.valid) << c.bytes;
}

TEST(Utf8, LossyReplacesEachMaximalSubpart) {
    // The literal is split so that b is not read as more hex digits of the escape before it.
    EXPECT_EQ(t::to_valid_utf8_lossy("a\xFF"
                                     "b"),
              "a\xEF\xBF\xBD"
              "b");
    // A truncated two-byte prefix of a three-byte sequence is one maximal subpart, so it becomes a
    // single U+FFFD rather than two.
    EXPECT_EQ(t::to_valid_utf8_lossy("\xE5\x90"), "\xEF\xBF\xBD");
    // The byte after the truncated sequence is kept, not swallowed into the replacement.
    EXPECT_EQ(t::to_valid_utf8_lossy("\xE5\x90x"), "\xEF\xBF\xBDx");
}

TEST(Trim, RemovesUnicodeWhiteSpaceAtBothEnds) {
    EXPECT_EQ(t::trim("  a b \t\n"), "a b");
    EXPECT_EQ(t::trim("\xE3\x80\x80"
                      "D:\\data"
                      "\xC2\xA0"),
              "D:\\data");  // U+3000, U+00A0
    // When every character is white space the result is empty.
    EXPECT_EQ(t::trim(" \xE3\x80\x80 "), "");
    EXPECT_EQ(t::trim("\xE2\x80\x8B"
                      "x"),
              "\xE2\x80\x8B"
              "x");  // ZWSP is not White_Space
}

TEST(FirstChars, CountsScalarValuesNotBytes) {
    EXPECT_EQ(t::first_chars("abc", 2), "ab");
    EXPECT_EQ(t::first_chars("abc", 10), "abc");
    // The first of two three-byte characters counts as one, so three bytes come back.
    EXPECT_EQ(t::first_chars("\xE5\x90\xAF\xE5\x8A\xA8", 1), "\xE5\x90\xAF");
}
