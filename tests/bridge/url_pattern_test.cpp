/*
 * Checks UrlPattern and parse_url. compile turns a pattern string into a matcher whose components
 * are literal except for '*' wildcards, and it refuses richer pattern syntax. matches judges a
 * candidate by its parsed form, so spellings the URL standard normalises, such as uppercase
 * schemes, IPv4 shorthand and backslashes, match like their canonical form. parse_url exposes the
 * parsed parts and reports a default port as empty.
 */
#include "config/url_pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace velquin::config {
namespace {

struct Case {
    const char* url;
    bool matches;
};

TEST(UrlPattern, LoopbackAnyPortMatchesOnlySchemeHttpAndHost127001) {
    auto pattern = UrlPattern::compile("http://127.0.0.1:*");
    ASSERT_TRUE(pattern) << pattern.error();
    const Case cases[] = {
        {"http://127.0.0.1:18081/", true},
        {"http://127.0.0.1/", true},
        {"http://127.0.0.1", true},
        {"http://127.0.0.1:80/", true},
        {"http://127.0.0.1:9/a/b/c.html?x=1&y#frag", true},
        {"http://user:pw@127.0.0.1:5/", true},
        {"HTTP://127.0.0.1:5/", true},
        {"http://127.1:5/", true},        // the URL standard's IPv4 shorthand
        {"http://0x7f.0.0.1/", true},     // and its hexadecimal part
        {"http:127.0.0.1:5/", true},      // special schemes ignore missing slashes
        {"http://127.0.0.1:5\\x", true},  // and read a backslash as a slash
        {"https://127.0.0.1:18081/", false},
        {"ws://127.0.0.1:18081/", false},
        {"http://localhost:18081/", false},
        {"http://127.0.0.2/", false},
        {"http://127.0.0.1.evil.example/", false},
        {"http://127.0.0.1@evil.example/", false},
        {"http://evil.example/?http://127.0.0.1:1/", false},
        {"http://evil.example#@127.0.0.1/", false},
        {"http://evil.example\\@127.0.0.1/", false},
        {"http://[::1]:5/", false},
        {"http://127.0.0.1:99999/", false},
        {"http://127.0.0.1:5x/", false},
        {"http://256.0.0.1/", false},
        {"velquin://localhost/index.html", false},
        {"null", false},
        {"", false},
        {"127.0.0.1:5", false},
    };
    for (auto& c : cases) {
        EXPECT_EQ(pattern->matches(c.url), c.matches) << c.url;
    }
}

struct PatternCase {
    const char* pattern;
    const char* url;
    bool matches;
};

TEST(UrlPattern, ComponentsAreLiteralWithWildcards) {
    // A path '*' may span slashes, and a pattern with no port takes only the scheme's default. A
    // literal must match in full, so a*a needs at least two a's, and *.example.com needs a label
    // before example.com.
    const PatternCase cases[] = {
        {"http://127.0.0.1:8080/app/*", "http://127.0.0.1:8080/app/x/y", true},
        {"http://127.0.0.1:8080/app/*", "http://127.0.0.1:8080/other", false},
        {"http://127.0.0.1:8080/app/*", "http://127.0.0.1:8081/app/x", false},
        {"http://127.0.0.1", "http://127.0.0.1/any?q#h", true},
        {"http://127.0.0.1", "http://127.0.0.1:81/", false},  // a left-out port is the default
        {"https://*.example.com/*", "https://a.b.example.com/x", true},
        {"https://*.example.com/*", "https://example.com/x", false},
        {"http://h/a*b*c", "http://h/aXbYbc", true},
        {"http://h/a*b*c", "http://h/abc/d", false},
        {"http://h/a*a", "http://h/a", false},
        {"http://h/p?x=1", "http://h/p?x=1", true},
        {"http://h/p?x=1", "http://h/p?x=2", false},
        {"http://h/p#top", "http://h/p#top", true},
        {"http://h/p#top", "http://h/p", false},
        {"HTTP://H/", "http://h/", true},
        {"http://h/\\*", "http://h/*", true},
        {"http://h/\\*", "http://h/x", false},
    };
    for (auto& c : cases) {
        auto pattern = UrlPattern::compile(c.pattern);
        ASSERT_TRUE(pattern) << c.pattern << ": " << pattern.error();
        EXPECT_EQ(pattern->matches(c.url), c.matches) << c.pattern << " vs " << c.url;
    }
}

TEST(UrlPattern, RefusesSyntaxItDoesNotImplement) {
    // A pattern must be a full URL with its scheme and "//". Named parameters, groups, braces,
    // regex modifiers and a backslash with nothing after it are refused rather than read
    // literally.
    for (const char* text : {"127.0.0.1:*", "http:127.0.0.1", "http://h/:id", "http://h/(a|b)",
                             "http://h/{x}?", "http://h/a+", "http://h/\\"}) {
        EXPECT_FALSE(UrlPattern::compile(text)) << text;
    }
}

TEST(ParseUrl, CanonicalisesSchemeHostAndDefaultPort) {
    // Surrounding whitespace is trimmed and the scheme and host are lowercased. 080 is http's
    // default port, so port comes back empty, and search and hash lose their '?' and '#'.
    auto url = parse_url("  HTTP://u:p@EXAMPLE.com:080/a/b?q=1#f\n");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->protocol, "http");
    EXPECT_EQ(url->username, "u");
    EXPECT_EQ(url->password, "p");
    EXPECT_EQ(url->hostname, "example.com");
    EXPECT_EQ(url->port, "");
    EXPECT_EQ(url->pathname, "/a/b");
    EXPECT_EQ(url->search, "q=1");
    EXPECT_EQ(url->hash, "f");
    // A non-ASCII host is refused because no IDNA mapping is done, and so is a host holding a
    // percent-encoded slash.
    EXPECT_FALSE(parse_url("http://ex\xC3\xA4mple.com/"));  // no IDNA: refused, not guessed
    EXPECT_FALSE(parse_url("http://a%2fb/"));
}

}  // namespace
}  // namespace velquin::config
