/*
 * Checks that open_url_with trims the text, accepts only http(s) links without quote or line-break
 * characters, and hands the trimmed link to the launcher. A recording launcher shows whether a
 * launch was attempted.
 */
#include <gtest/gtest.h>

#include <vector>

#include "commands/link_core.h"

using namespace velquin;

namespace {

struct Launches {
    std::vector<std::string> urls;
    commands::LaunchUrl launcher() {
        // Records the URL and always reports success, so any failure comes from the checks.
        return [this](const std::string& url) -> Result<void> {
            urls.push_back(url);
            return {};
        };
    }
};

TEST(OpenUrl, TrimsChecksAndLaunches) {
    struct Case {
        std::string url;
        std::optional<std::string> launched;  // none: refused with `error`
        std::string error;
    } cases[] = {
        {"  https://example.com/a b\t\n", "https://example.com/a b", ""},
        {"\xE3\x80\x80http://example.com\xE3\x80\x80", "http://example.com", ""},  // U+3000
        {"http://", "http://", ""},
        {"https://", "https://", ""},
        {"https:/example.com", std::nullopt, "仅支持 http(s) 链接"},
        {"HTTP://EXAMPLE.COM", std::nullopt, "仅支持 http(s) 链接"},
        {"Https://example.com", std::nullopt, "仅支持 http(s) 链接"},
        {"ftp://example.com", std::nullopt, "仅支持 http(s) 链接"},
        {"", std::nullopt, "仅支持 http(s) 链接"},
        {" \t ", std::nullopt, "仅支持 http(s) 链接"},
        {"javascript:\"x\"", std::nullopt, "仅支持 http(s) 链接"},  // prefix test comes first
        {"https://example.com/\"onmouseover", std::nullopt, "链接不合法"},
        {"http://a\nb", std::nullopt, "链接不合法"},
        {"http://a\rb", std::nullopt, "链接不合法"},
    };
    for (const auto& c : cases) {
        Launches launches;
        const auto r = commands::open_url_with(c.url, launches.launcher());
        if (c.launched) {
            EXPECT_TRUE(r.ok()) << c.url << ": " << r.error();
            EXPECT_EQ(launches.urls, std::vector<std::string>{*c.launched}) << c.url;
        } else {
            ASSERT_FALSE(r.ok()) << c.url;
            EXPECT_EQ(r.error(), c.error) << c.url;
            EXPECT_TRUE(launches.urls.empty()) << "no launcher may start for " << c.url;
        }
    }
}

// The launcher's own message is kept after a fixed prefix.
TEST(OpenUrl, LauncherFailureCarriesTheSystemText) {
    const auto r = commands::open_url_with("https://example.com", [](const std::string&) {
        return Result<void>(make_error("No such file or directory"));
    });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "无法打开浏览器：No such file or directory");
}

}  // namespace
