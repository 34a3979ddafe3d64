/*
 * Turns a request path of the shell's own host into the page keys to try, in order.
 * page_candidates drops one trailing slash, percent-decodes with percent_decode_lossy, defaults an
 * empty path to index.html and strips one leading slash, then builds four variants through key_of,
 * which makes each a slash-led key with empty parts dropped.
 */
#include "config/page_chain.h"

#include <optional>

#include "common/text.h"

namespace velquin::config {
namespace {

std::optional<int> hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

// "/" and "\" both separate parts; empty parts are not parts.
std::string key_of(std::string_view path) {
    std::string key = "/";
    bool first = true;
    std::size_t start = 0;
    // Runs once past the last separator so the final part is kept; `a\b//c` gives "/a/b/c" and an
    // empty path gives "/".
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) {
            if (!first) key += '/';
            key.append(path.substr(start, end - start));
            first = false;
        }
        start = end + 1;
    }
    return key;
}

}  // namespace

std::string percent_decode_lossy(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            auto hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
            if (hi && lo) {
                bytes += static_cast<char>(*hi * 16 + *lo);
                i += 2;
                continue;
            }
        }
        bytes += text[i];
    }
    return text::to_valid_utf8_lossy(bytes);
}

std::vector<std::string> page_candidates(std::string_view request_path) {
    // Example: "/docs/" becomes "docs" and yields "/docs", "/docs.html", "/docs/index.html",
    // "/index.html".
    if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
    std::string path = percent_decode_lossy(request_path);
    if (path.empty()) {
        path = "index.html";
    } else if (path.front() == '/') {
        path.erase(0, 1);
    }
    return {key_of(path), key_of(path + ".html"), key_of(path + "/index.html"),
            key_of("index.html")};
}

}  // namespace velquin::config
