/*
 * Checks how page names become addresses on the built-in page host, and which addresses belong to
 * that host. A bare name or one with a leading slash gets the host prefix; a full address passes
 * through as given.
 */
#include "shell/gtk/page_host.h"

#include <gtest/gtest.h>

namespace velquin::shell {
namespace {

TEST(PageHost, PageNamesBecomeAddressesOfTheHost) {
    EXPECT_EQ(page_url("index.html"), "velquin://localhost/index.html");
    EXPECT_EQ(page_url("/error.html"), "velquin://localhost/error.html");
    EXPECT_EQ(page_url("http://127.0.0.1:8080/"), "http://127.0.0.1:8080/");
}

// The scheme's case and bad escapes in path, query or fragment do not matter. An encoded dot, a
// longer host, an IP, a port or user info makes an address not ours.
TEST(PageHost, OnlyTheHostItselfCountsAsOurs) {
    struct Case {
        const char* url;
        bool ours;
    } cases[] = {
        {"velquin://localhost/index.html", true},
        {"velquin://localhost/", true},
        {"VELQUIN://localhost/x?y#z", true},
        // Escapes that are not UTF-8, or no escapes at all: the page chain answers them.
        {"velquin://localhost/%ff", true},
        {"velquin://localhost/%00", true},
        {"velquin://localhost/?%ff", true},
        {"velquin://localhost/%zz", true},
        {"velquin://localhost/index.html#%ff", true},
        {"velquin://localhost%2eevil/", false},
        {"velquin://localhost.evil/index.html", false},
        {"velquin://127.0.0.1/index.html", false},
        {"velquin://localhost:80/index.html", false},
        {"velquin://user@localhost/index.html", false},
        {"http://localhost/index.html", false},
        {"http://127.0.0.1:18081/", false},
        {"", false},
        {"not a url", false},
    };
    // The failing address is printed with the case.
    for (const auto& c : cases) EXPECT_EQ(is_page_host_url(c.url), c.ours) << c.url;
}

}  // namespace
}  // namespace velquin::shell
