/*
 * Tests the built-in pages stored Brotli-compressed in a table: the table's order, decoding on
 * every request, rejecting streams that fail to decode, how request paths are resolved when
 * serving, what the pages may run, and the log-file hint written into the error page. Expected
 * documents are read from the UI source folder the build names, so decoded bytes are compared with
 * the files they came from.
 */
#include "config/built_in_pages.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <regex>

#include "config/page_background.h"
#include "config/page_chain.h"

namespace velquin::config {
namespace {

std::string ui_file(const char* name) {
    std::ifstream in(std::string(VELQUIN_UI_DIR) + "/" + name, std::ios::binary);
    // A missing file reads as an empty string, which the tests reject with ASSERT_FALSE before
    // comparing.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> compress(const std::string& text) {
    // The buffer is sized to the encoder's worst case; size is in and out, so resizing to it keeps
    // only the written bytes.
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                      reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                      out.data()));
    out.resize(size);
    return out;
}

std::span<const std::uint8_t> stored(std::string_view path) {
    for (const BuiltInPage& page : built_in_page_table())
        if (page.path == path) return page.data;
    // An absent path yields an empty span.
    return {};
}

TEST(BuiltInPageTable, HoldsTheTwoPagesInOrder) {
    auto table = built_in_page_table();
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].path, "/error.html");
    EXPECT_EQ(table[1].path, "/index.html");
    BuiltInPages pages(table);
    // The same data pointer shows BuiltInPages keeps a view of the table, not a copy.
    EXPECT_EQ(pages.list().data(), table.data());
    EXPECT_TRUE(pages.csp_hashes("/index.html").empty());
}

TEST(LoadBuiltInPage, DecodesToTheDocumentsAgainOnEveryRequest) {
    const std::string loading = ui_file("index.html"), error = ui_file("error.html");
    ASSERT_FALSE(loading.empty());
    ASSERT_FALSE(error.empty());
    EXPECT_EQ(load_built_in_page("/index.html"), loading);
    EXPECT_EQ(load_built_in_page("/error.html"), error);
    // Asking again returns the same document, so decoding does not consume the stored stream.
    EXPECT_EQ(load_built_in_page("/index.html"), loading);
    // The stored error page is smaller than the document, so it really is compressed.
    EXPECT_LT(stored("/error.html").size(), error.size());
    EXPECT_EQ(BuiltInPages(built_in_page_table()).get("/error.html"), error);
    // Lookup is exact: a path without the leading slash or in another case is missing.
    EXPECT_FALSE(load_built_in_page("index.html"));
    EXPECT_FALSE(load_built_in_page("/INDEX.html"));
}

TEST(PageBackground, IsTheBodyColourOfBothBuiltInPages) {
    const std::regex body_background(R"(body \{[^}]*background: (#[0-9a-f]{6});)");
    for (const char* name : {"index.html", "error.html"}) {
        std::smatch found;
        const std::string page = ui_file(name);
        ASSERT_TRUE(std::regex_search(page, found, body_background)) << name;
        EXPECT_EQ(found[1].str(), kPageBackground) << name;
    }
}

TEST(LoadBuiltInPage, AStreamThatDoesNotDecodeIsMissing) {
    const auto good = stored("/error.html");
    // corrupt flips bits in the middle, truncated keeps half, garbage is 64 bytes of 0xff, and
    // empty holds nothing.
    std::vector<std::uint8_t> corrupt(good.begin(), good.end());
    corrupt.at(corrupt.size() / 2) ^= 0x5a;
    corrupt.at(corrupt.size() / 2 + 1) ^= 0xa5;
    const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    const std::vector<std::uint8_t> garbage(64, 0xff);
    const BuiltInPage table[] = {
        {"/corrupt", corrupt}, {"/truncated", truncated}, {"/garbage", garbage},
        {"/empty", {}},        {"/good", good},
    };
    BuiltInPages pages(table);
    for (const char* path : {"/corrupt", "/truncated", "/garbage", "/empty"})
        EXPECT_FALSE(pages.get(path)) << path;
    // The good stream in the same table still decodes, so one bad entry affects no other.
    EXPECT_EQ(pages.get("/good"), ui_file("error.html"));
}

TEST(LoadBuiltInPage, DecodesStreamsLongerThanOnePieceEitherWay) {
    // A fixed seed gives the same noisy text on every run.
    std::mt19937 random(7);
    std::string noisy, repetitive(300000, 'x');
    for (int i = 0; i < 50000; ++i) noisy += static_cast<char>(' ' + random() % 90);
    const auto noisy_packed = compress(noisy), repetitive_packed = compress(repetitive);
    // Printable noise barely compresses, so its stream is longer than three 4096-byte pieces; the
    // repetitive text instead expands from a short stream to 300000 bytes.
    ASSERT_GT(noisy_packed.size(), 3 * 4096u);
    const BuiltInPage table[] = {{"/noisy", noisy_packed}, {"/repetitive", repetitive_packed}};
    BuiltInPages pages(table);
    EXPECT_EQ(pages.get("/noisy"), noisy);
    EXPECT_EQ(pages.get("/repetitive"), repetitive);
}

TEST(ServeBuiltInPage, FollowsThePageHostsChain) {
    const std::string loading = ui_file("index.html"), error = ui_file("error.html");
    // Unknown, empty and root paths fall back to the loading page; error with or without .html, a
    // trailing slash, a percent-escape, a backslash or a doubled slash reaches the error page;
    // case still matters, and a bad escape or near-miss extension falls back.
    const std::pair<const char*, const std::string*> cases[] = {
        {"/index.html", &loading},
        {"index.html", &loading},
        {"/", &loading},
        {"", &loading},
        {"/error", &error},
        {"/error.html", &error},
        {"/error/", &error},
        {"/ERROR.html", &loading},
        {"/missing/page", &loading},
        {"/%65rror.html", &error},
        {"\\error.html", &error},
        {"//error", &error},
        {"/error.html%2F", &error},
        {"/%ZZ", &loading},
        {"/error.htm", &loading},
    };
    for (const auto& [path, page] : cases) EXPECT_EQ(serve_built_in_page(path), *page) << path;
}

TEST(BuiltInPageContent, OnlyTheCloseButtonRunsScript) {
    const std::string loading = *load_built_in_page("/index.html");
    const std::string error = *load_built_in_page("/error.html");
    // Any on...= attribute counts as inline script, matched without regard to case.
    const std::regex handler(R"(\son[a-z]+\s*=)", std::regex::icase);
    EXPECT_EQ(loading.find("<script"), std::string::npos);
    EXPECT_FALSE(std::regex_search(loading, handler));
    EXPECT_EQ(error.find("<script"), std::string::npos);
    auto begin = std::sregex_iterator(error.begin(), error.end(), handler);
    // The error page has exactly one handler, and it must be the close button's.
    ASSERT_EQ(std::distance(begin, std::sregex_iterator()), 1);
    EXPECT_NE(error.find("<button onclick=\"window.close()\">关闭</button>"), std::string::npos);
    EXPECT_NE(loading.find("<p>正在启动Velquin…</p>"), std::string::npos);
    EXPECT_NE(error.find("<div class=\"detail\" "
                         "id=\"msg\">后端未能启动，具体原因见本窗口标题与日志文件。</div>"),
              std::string::npos);
    // With no log path given, the stored hint text stays as it is.
    EXPECT_NE(error.find("详细日志：%APPDATA%\\cn.marvo.desktop\\desktop.log"), std::string::npos);
}

TEST(BuiltInPages, TheErrorPageNamesThisRunsLogFile) {
    const std::string stored_error = ui_file("error.html");
    const std::string stored_loading = ui_file("index.html");
    const BuiltInPages as_stored(built_in_page_table());
    EXPECT_EQ(as_stored.get("/error.html"), stored_error);

    // The log path is full of HTML-special characters, so the page must show them escaped rather
    // than as markup or as a new attribute.
    const BuiltInPages pages(built_in_page_table(), "/home/a&b/<i>\"x' onclick=1/desktop.log");
    const std::string error = *pages.get("/error.html");
    EXPECT_NE(error.find("<p class=\"hint\">详细日志：/home/a&amp;b/&lt;i&gt;&quot;x&#39; "
                         "onclick=1/desktop.log</p>"),
              std::string::npos)
        << error;
    EXPECT_EQ(error.find("%APPDATA%"), std::string::npos);
    // Only the place changes.
    const std::size_t hint = stored_error.find("%APPDATA%");
    // Everything before the hint is byte-for-byte unchanged.
    EXPECT_EQ(error.substr(0, hint), stored_error.substr(0, hint));
    // The loading page has no hint and comes back as stored.
    EXPECT_EQ(pages.get("/index.html"), stored_loading);
}

}  // namespace
}  // namespace velquin::config
