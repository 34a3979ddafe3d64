/*
 * Tests call_origin, which accepts a call only when the Referer's origin equals the Origin the
 * engine reported, marks it local when that origin is kHost, and keeps the Referer as its URL. It
 * also tests origin_of, which reduces a URL to a browser-style origin string.
 */
#include "shell/call_origin.h"

#include <gtest/gtest.h>

namespace velquin::shell {
namespace {

constexpr const char* kHost = "velquin://localhost";

struct Case {
    const char* origin;
    const char* referer;
    bool accepted;
    bool local;
};

TEST(CallOrigin, RefererMustAgreeWithTheEnginesOrigin) {
    // An explicit :80 Referer agrees with a port-less Origin; rejected rows cover an iframe's
    // Origin paired with its parent's Referer, about:srcdoc, the "null" Origin, missing or empty
    // headers, and a host that only begins with localhost.
    const Case cases[] = {
        {"http://127.0.0.1:18081", "http://127.0.0.1:18081/deep/page?q=1#f", true, false},
        {"http://127.0.0.1", "http://127.0.0.1:80/", true, false},
        {"velquin://localhost", "velquin://localhost/index.html", true, true},
        {"http://localhost:18082", "http://localhost:18082/frame.html", true, false},
        // an iframe's Origin with the top page's Referer, or the other way round
        {"http://localhost:18082", "http://127.0.0.1:18081/", false, false},
        {"http://127.0.0.1:18081", "http://localhost:18082/frame.html", false, false},
        {"http://127.0.0.1:18081", "http://127.0.0.1:18082/", false, false},
        {"http://127.0.0.1:18081", "about:srcdoc", false, false},
        {"null", "http://127.0.0.1:18081/", false, false},
        {"", "http://127.0.0.1:18081/", false, false},
        {nullptr, "http://127.0.0.1:18081/", false, false},
        {"http://127.0.0.1:18081", nullptr, false, false},
        {"velquin://localhost", "velquin://localhost.evil/index.html", false, false},
    };
    for (auto& c : cases) {
        auto origin = call_origin(c.origin, c.referer, kHost);
        SCOPED_TRACE(std::string(c.origin ? c.origin : "(none)") + " / " +
                     (c.referer ? c.referer : "(none)"));
        ASSERT_EQ(origin.has_value(), c.accepted);
        if (origin) {
            EXPECT_EQ(origin->local, c.local);
            // The accepted origin keeps the full Referer, path, query and fragment included, as
            // its url.
            EXPECT_EQ(origin->url, c.referer);
        }
    }
}

TEST(CallOrigin, OriginOfSerialisesLikeBrowsers) {
    EXPECT_EQ(origin_of("http://user@127.0.0.1:18081/x?y#z"), "http://127.0.0.1:18081");
    EXPECT_EQ(origin_of("HTTPS://Example.COM:443/"), "https://example.com");
    EXPECT_EQ(origin_of("velquin://localhost/index.html"), "velquin://localhost");
    // A URL with no host, or text that is not a URL, has no origin.
    EXPECT_EQ(origin_of("about:blank"), std::nullopt);
    EXPECT_EQ(origin_of("garbage"), std::nullopt);
}

}  // namespace
}  // namespace velquin::shell
