/*
 * Checks, case by case, how a request path becomes its ordered list of lookup keys and how percent
 * escapes are decoded. It also checks that undecodable bytes are replaced rather than rejected.
 */
#include "config/page_chain.h"

#include <gtest/gtest.h>

namespace velquin::config {
namespace {

TEST(PageCandidates, KeysInOrder) {
    struct Case {
        const char* request;
        std::vector<std::string> keys;
    };
    // Each request yields four keys: the normalised path, the path plus .html, the path plus
    // /index.html, and /index.html last. Empty and "/" normalise to /index.html, so the first and
    // last keys repeat. Backslashes become slashes, and repeated or trailing slashes are dropped,
    // e.g. "/a\\b//c/" becomes "/a/b/c". A trailing "%" with no hex digits passes through
    // unchanged.
    const Case cases[] = {
        {"", {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}},
        {"/", {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}},
        {"/error", {"/error", "/error.html", "/error/index.html", "/index.html"}},
        {"/a\\b//c/", {"/a/b/c", "/a/b/c.html", "/a/b/c/index.html", "/index.html"}},
        {"/%E6%95%B0%FF",
         {"/数\xef\xbf\xbd", "/数\xef\xbf\xbd.html", "/数\xef\xbf\xbd/index.html", "/index.html"}},
        {"/100%", {"/100%", "/100%.html", "/100%/index.html", "/index.html"}},
    };
    for (const Case& c : cases) EXPECT_EQ(page_candidates(c.request), c.keys) << c.request;
}

TEST(PercentDecodeLossy, DecodesEscapesAndRepairsBadUtf8) {
    // "%4" and "%g1" lack two hex digits, so they are kept verbatim. In "%%41" the first "%" stays
    // and "%41" decodes to "A". A truncated sequence ("%C3") or a raw invalid byte ("\xff") comes
    // out as the same three-byte sequence.
    const std::pair<const char*, const char*> cases[] = {
        {"a%20b", "a b"}, {"%e6%95%b0", "数"}, {"%C3", "\xef\xbf\xbd"},  {"%4", "%4"},
        {"%%41", "%A"},   {"%g1", "%g1"},      {"\xff", "\xef\xbf\xbd"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(percent_decode_lossy(in), out) << in;
}

}  // namespace
}  // namespace velquin::config
