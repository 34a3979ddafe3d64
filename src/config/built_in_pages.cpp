/*
 * Serves pages compiled into the program. A page is found by exact path in a table and decoded
 * with decode_page, and serve_built_in_page tries each key from page_candidates in order,
 * returning the first found. BuiltInPages::get also rewrites the error page so that its fixed
 * log-location line names the actual log file, escaped for HTML.
 */
#include "config/built_in_pages.h"

#include "config/page_chain.h"
#include "config/page_codec.h"

namespace velquin::config {
namespace {

constexpr std::string_view kErrorPage = "/error.html";
// Must match the error page's text byte for byte; otherwise the page is returned without the
// replacement.
constexpr std::string_view kStoredLogPlace = "详细日志：%APPDATA%\\cn.marvo.desktop\\desktop.log";
constexpr std::string_view kLogHint = "详细日志：";

// Escapes the five characters that are special in HTML text and attributes, so a<b becomes a&lt;b;
// every other byte, including UTF-8, passes through unchanged.
std::string html_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::optional<std::string> load_from(std::span<const BuiltInPage> table, std::string_view path) {
    for (const BuiltInPage& page : table)
        if (page.path == path) return decode_page(page.data);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> load_built_in_page(std::string_view path) {
    return load_from(built_in_page_table(), path);
}

std::optional<std::string> BuiltInPages::get(std::string_view path) const {
    std::optional<std::string> page = load_from(table_, path);
    // Only the error page is rewritten, and only when a log file is known; every other page is
    // returned as decoded.
    if (!page || log_file_.empty() || path != kErrorPage) return page;
    const std::size_t at = page->find(kStoredLogPlace);
    // Only the first occurrence is replaced, and the hint prefix is kept in front of the escaped
    // path.
    if (at != std::string::npos)
        page->replace(at, kStoredLogPlace.size(), std::string(kLogHint) + html_text(log_file_));
    return page;
}

std::optional<std::string> serve_built_in_page(std::string_view request_path) {
    // The first candidate that exists wins, so page_candidates' order decides which page is
    // served.
    for (const std::string& key : page_candidates(request_path))
        if (auto page = load_built_in_page(key)) return page;
    return std::nullopt;
}

}  // namespace velquin::config
