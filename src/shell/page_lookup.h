#pragma once
// The shell's own page host, whatever serves it: which built-in page answers a request, and
// as what.
#include <optional>
#include <string>
#include <string_view>

namespace velquin::config {
class BuiltInPages;
}

namespace velquin::shell {

inline constexpr std::string_view kPageContentType = "text/html; charset=utf-8";

// The page for a request path (still percent-encoded) by the page chain; from `pages`, or
// from the compiled-in table when it is null. Nothing: the host answers "not found".
std::optional<std::string> find_page(const config::BuiltInPages* pages, std::string_view path);

// The path (still encoded, without query or fragment) of an address of the page host
// `scheme://host/`; nothing for any other address (another port, user info, another host).
std::optional<std::string> page_host_path(std::string_view url, std::string_view scheme,
                                          std::string_view host);

}  // namespace velquin::shell
