/*
 * Checks label_matches against pattern and label pairs. Literal characters must match exactly and
 * case-sensitively, '*' matches any run including none, and '?' matches exactly one character. A
 * '*' or '?' in the label is an ordinary character.
 */
#include "shell/label_pattern.h"

#include <gtest/gtest.h>

namespace velquin::shell {
namespace {

TEST(LabelMatches, WildcardsAndLiterals) {
    struct Case {
        const char* pattern;
        const char* label;
        bool matches;
    } cases[] = {
        {"main", "main", true},
        {"main", "main2", false},
        {"main", "Main", false},
        {"", "", true},
        {"", "main", false},
        {"*", "", true},
        {"*", "main", true},
        {"*", "*x", true},
        {"*x", "*x", true},
        {"**", "*", true},
        {"a*", "a*b", true},
        {"a*c", "a*b", false},
        {"m?in", "main", true},
        {"m?in", "min", false},
        {"?", "*", true},
        {"win-*-end", "win-1-2-end", true},
        {"win-*-end", "win-1-2-en", false},
        {"*-*", "a-", true},
        {"*-*", "a", false},
    };
    // The streamed text names the failing pair, because one loop covers every case.
    for (const auto& c : cases) {
        EXPECT_EQ(label_matches(c.pattern, c.label), c.matches)
            << "pattern " << c.pattern << ", label " << c.label;
    }
}

}  // namespace
}  // namespace velquin::shell
