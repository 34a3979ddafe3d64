// The page host's lookup and the new-window policy, as every host uses them.
#include "shell/page_lookup.h"

#include <gtest/gtest.h>

#include "config/built_in_pages.h"
#include "shell/navigation_policy.h"

namespace velquin::shell {
namespace {

// Gives the path of an address on the given scheme and host, without query or fragment, keeping
// escapes as written and the host's case ignored. A port, user info, another host or another
// scheme gives nullopt.
TEST(PageLookup, PathsOfThePageHostOnly) {
    struct Case {
        const char* url;
        std::optional<std::string> path;
    } cases[] = {
        {"https://velquin.localhost/index.html", "/index.html"},
        {"https://velquin.localhost/", "/"},
        {"https://VELQUIN.localhost/x?y#z", "/x"},
        {"https://velquin.localhost/%ff", "/%ff"},
        {"https://velquin.localhost:8443/index.html", std::nullopt},
        {"https://user@velquin.localhost/index.html", std::nullopt},
        {"https://velquin.localhost.evil/index.html", std::nullopt},
        {"http://velquin.localhost/index.html", std::nullopt},
        {"http://127.0.0.1:18081/", std::nullopt},
        {"not a url", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(page_host_path(c.url, "https", "velquin.localhost"), c.path) << c.url;
    }
}

TEST(PageLookup, TheChainAnswersFromTheBuiltInPages) {
    config::BuiltInPages pages(config::built_in_page_table());
    auto index = find_page(&pages, "/");
    ASSERT_TRUE(index);
    EXPECT_EQ(find_page(&pages, "/index.html"), index);
    // Even with no page table, "/index" still finds the same index page.
    EXPECT_EQ(find_page(nullptr, "/index"), index);
    auto error = find_page(&pages, "/error");
    ASSERT_TRUE(error);
    // The error page is a different page from the index page, not the fallback.
    EXPECT_NE(*error, *index);
    // A miss anywhere falls back to the loading page, as the chain says.
    EXPECT_EQ(find_page(&pages, "/no/such/page"), index);
}

// Only http and https links go to the default browser. File, javascript, other schemes and the
// empty string are refused.
TEST(NavigationPolicy, OnlyWebLinksGoToTheDefaultBrowser) {
    EXPECT_TRUE(opens_in_default_browser("https://example.com/help"));
    EXPECT_TRUE(opens_in_default_browser("http://127.0.0.1:18081/x"));
    EXPECT_FALSE(opens_in_default_browser("file:///C:/Windows/win.ini"));
    EXPECT_FALSE(opens_in_default_browser("javascript:alert(1)"));
    EXPECT_FALSE(opens_in_default_browser("ms-settings:privacy"));
    EXPECT_FALSE(opens_in_default_browser(""));
}

}  // namespace
}  // namespace velquin::shell
