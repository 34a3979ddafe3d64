/*
 * Table test of parse_semver: each text is either rejected or split into major, minor, patch,
 * pre-release and build metadata.
 */
#include "config/semver.h"

#include <gtest/gtest.h>

namespace velquin::config {
namespace {

TEST(ParseSemver, AcceptsValidVersionsOnly) {
    struct Case {
        const char* text;
        bool ok;
        std::uint64_t major = 0, minor = 0, patch = 0;
        const char* pre = "";
        const char* build = "";
    };
    // Rejections cover: too few or too many numbers; leading zeros in a number or numeric
    // pre-release identifier; an empty pre-release or build part after "-" or "+"; an empty
    // identifier between dots; any prefix or leading space; the empty string. 18446744073709551615
    // is the largest std::uint64_t, so adding one must fail as overflow rather than wrap.
    const Case cases[] = {
        {"0.1.20", true, 0, 1, 20, "", ""},
        {"1.2.3-rc.1+build.5", true, 1, 2, 3, "rc.1", "build.5"},
        {"10.0.0-alpha-x.0a+001", true, 10, 0, 0, "alpha-x.0a", "001"},
        {"18446744073709551615.0.0", true, 18446744073709551615u, 0, 0, "", ""},
        {"1.2", false},
        {"1.2.3.4", false},
        {"01.2.3", false},
        {"1.2.3-01", false},
        {"1.2.3-", false},
        {"1.2.3+", false},
        {"1.2.3-a..b", false},
        {"v1.2.3", false},
        {" 1.2.3", false},
        {"18446744073709551616.0.0", false},
        {"", false},
    };
    for (const Case& c : cases) {
        auto v = parse_semver(c.text);
        ASSERT_EQ(v.has_value(), c.ok) << c.text;
        // Fields are only compared for accepted texts, since a rejected text has no value to read.
        if (!c.ok) continue;
        EXPECT_EQ(v->major, c.major) << c.text;
        EXPECT_EQ(v->minor, c.minor) << c.text;
        EXPECT_EQ(v->patch, c.patch) << c.text;
        EXPECT_EQ(v->pre_release, c.pre) << c.text;
        EXPECT_EQ(v->build_metadata, c.build) << c.text;
    }
}

}  // namespace
}  // namespace velquin::config
