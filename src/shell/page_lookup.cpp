/*
 * Finds the built-in page for a page-host request, and reduces an address to a request path when
 * it names exactly that host.
 */
#include "shell/page_lookup.h"

#include "config/built_in_pages.h"
#include "config/page_chain.h"
#include "config/url_pattern.h"

namespace velquin::shell {

std::optional<std::string> find_page(const config::BuiltInPages* pages, std::string_view path) {
    // With no page table, the compiled-in pages answer; otherwise the first page_candidates key
    // the table holds wins.
    if (!pages) return config::serve_built_in_page(path);
    for (const std::string& key : config::page_candidates(path)) {
        if (auto page = pages->get(key)) return page;
    }
    return std::nullopt;
}

std::optional<std::string> page_host_path(std::string_view url, std::string_view scheme,
                                          std::string_view host) {
    auto parts = config::parse_url(url);
    if (!parts || parts->protocol != scheme || parts->hostname != host || !parts->port.empty() ||
        !parts->username.empty() || !parts->password.empty()) {
        return std::nullopt;
    }
    // An empty path name becomes "/", so the bare host address asks for the root page.
    return parts->pathname.empty() ? std::string("/") : parts->pathname;
}

}  // namespace velquin::shell
