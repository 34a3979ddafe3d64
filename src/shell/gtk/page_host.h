#pragma once
// The shell's own page host: a custom URI scheme of the web context serving the built-in
// pages. Pages under it are the shell's own (Local) for the grant check.
#include <string>
#include <string_view>

typedef struct _WebKitWebContext WebKitWebContext;

namespace velquin::config {
class BuiltInPages;
}

namespace velquin::shell {

inline constexpr std::string_view kPageScheme = "velquin";
inline constexpr std::string_view kPageHost = "localhost";

// "velquin://localhost/<page>" for a page name such as "index.html"; an absolute URL as is.
std::string page_url(std::string_view page);

// True for an address of the page host (scheme and host compared exactly).
bool is_page_host_url(std::string_view url);

// Once per web context, before any page loads. Pages come from `pages`, or from the
// compiled-in table when it is null.
void register_page_host(WebKitWebContext* context, const config::BuiltInPages* pages);

}  // namespace velquin::shell
