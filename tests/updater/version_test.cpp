/*
 * Checks parse_version against a table of texts, and is_newer_version against the built-in 0.1.20.
 */
#include "updater/version.h"

#include <gtest/gtest.h>

namespace velquin::updater {
namespace {

TEST(ParseVersion, FollowsTheTable) {
    // A part that does not read as a number is dropped instead of ending the list: " 1.2" gives
    // {2} and "1..2" gives {1, 2}. A part past the 32-bit range, as in "1.4294967296", is dropped
    // too, and only one leading v or V is stripped.
    const std::pair<std::string_view, VersionNumbers> cases[] = {
        {"0.1.20", {0, 1, 20}},
        {"1.2.3-beta.4", {1, 2, 3, 4}},
        {"0.1.20-rc1", {0, 1, 20}},
        {"v1.2", {1, 2}},
        {"V0.1.3", {0, 1, 3}},
        {"v", {}},
        {"v.1", {1}},
        {"vv1.2", {2}},
        {" v1.2", {2}},
        {"1.v2", {1}},
        {"1..2", {1, 2}},
        {"+1.007", {1, 7}},
        {" 1.2", {2}},
        {"1.4294967296", {1}},
        {"4294967295.-", {4294967295u}},
        {"++1.+.1+", {}},
        {"99999999999999999999999.3", {3}},
        {"", {}},
    };
    for (const auto& [text, numbers] : cases) {
        EXPECT_EQ(parse_version(text), numbers) << text;
    }
}

TEST(ParseVersion, ComparesAgainstTheBuiltInVersion) {
    const VersionNumbers current = parse_version("0.1.20");
    for (const std::string_view newer : {"0.1.21", "0.2", "1", "0.1.20.1", "0.1.20-1", "v0.1.21"}) {
        EXPECT_TRUE(is_newer_version(parse_version(newer), current)) << newer;
    }
    // "0.1" is not newer than 0.1.20, while "0.1.20-1" is: its numeric suffix adds a part, just as
    // "1.2.3-beta.4" gives {1, 2, 3, 4}, whereas a word suffix such as -beta adds nothing.
    for (const std::string_view older :
         {"0.1.20", "0.1.20-beta", "0.1.3", "abc", "", "0.1", "v0.1.3", "V0.1.20", "v0.1.19"}) {
        EXPECT_FALSE(is_newer_version(parse_version(older), current)) << older;
    }
}

}  // namespace
}  // namespace velquin::updater
