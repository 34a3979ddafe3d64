/*
 * Checks that to_lower applies full Unicode lowercase mappings to UTF-8 text, including mappings
 * that lengthen the text, compatibility signs, title-case digraphs and characters beyond the Basic
 * Multilingual Plane, while leaving CJK text, digits and lowercase text as they are.
 */
#include <gtest/gtest.h>

#include "common/text.h"

TEST(ToLower, FullUnicodeMappingTable) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Address Already In Use", "address already in use"},
        {"ПРИВЕТ Ошибка", "привет ошибка"},
        {"\u0130stanbul", "i\u0307stanbul"},  // one character becomes two
        {"\u212A", "k"},                      // Kelvin sign
        {"\u01C5", "\u01C6"},                 // title-case digraph
        {"\uFF25\uFF32\uFF32", "\uFF45\uFF52\uFF52"},
        {"\U00010400", "\U00010428"},  // outside the Basic Multilingual Plane
        {"后端异常：ÀÉ", "后端异常：àé"},
        {"already lower 123", "already lower 123"},
        {"", ""},
    };
    // The input is streamed on failure so the failing row can be identified.
    for (const auto& c : cases) EXPECT_EQ(velquin::text::to_lower(c.in), c.out) << c.in;
}
