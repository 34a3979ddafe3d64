/*
 * Checks the two page inputs the updater validates: version text, which must be safe to place
 * inside a file name, and the download address; each check refuses with one fixed error text.
 */
#include "updater/page_input.h"

#include <gtest/gtest.h>

namespace velquin::updater {
namespace {

TEST(PageInput, VersionsThatStayInsideTheFileName) {
    // An empty version is accepted; only forbidden characters are refused.
    for (const std::string_view ok : {"0.1.21", "1.2.3-beta_4+build", ""}) {
        EXPECT_TRUE(check_version_text(ok).ok()) << ok;
    }
    using namespace std::string_view_literals;
    // Path separators, quotes, line breaks, shell and batch metacharacters, an embedded NUL (kept
    // by the sv literal, which a plain literal would cut short) and a trailing multibyte character
    // are each refused.
    const std::string_view refused[] = {
        "../0.2",         "0.2/x", "0.2\\x", "0.2\"", "0.2\r\n", "0.2 &calc",
        "0%TEMP%",        "0!x!",  "0^",     "0|x",   "0<x",     "0>x",
        "0(x)",           "0'x",   "0$(x)",  "0`x`",  "0;x",     "0\0x"sv,
        "0.2\xe3\x80\x80"};
    for (const std::string_view bad : refused) {
        const auto checked = check_version_text(bad);
        ASSERT_FALSE(checked.ok()) << bad;
        EXPECT_EQ(checked.error(), "版本号含有不允许的字符");
    }
}

TEST(PageInput, DownloadAddressesMustBeHttpWithoutToolPatterns) {
    for (const std::string_view ok :
         {"http://127.0.0.1/a", "https://h/a.exe", "https://h/a%5B1%5D.exe?x=%7By%7D"}) {
        EXPECT_TRUE(check_download_url(ok).ok()) << ok;
    }
    // Brackets and braces would make the download tool fetch several files.
    for (const std::string_view bad :
         {"", "file:///etc/passwd", "HTTP://h/a", " http://h/a", "-o/tmp/x", "ftp://h/a", "http:/h",
          "http://h/setup[1-9].exe", "https://h/{a,b}.exe", "https://h/a]", "https://h/a}",
          "http://[::1]/a"}) {
        const auto checked = check_download_url(bad);
        ASSERT_FALSE(checked.ok()) << bad;
        EXPECT_EQ(checked.error(), "下载地址必须以 http:// 或 https:// 开头");
    }
}

}  // namespace
}  // namespace velquin::updater
