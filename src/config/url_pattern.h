#pragma once
// URL patterns after the WHATWG URL Pattern standard, limited to what grants need: each
// component is literal text with `*` wildcards. Other pattern syntax is refused at compile time.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace velquin::config {

// An absolute URL split into the components that URL patterns match, canonicalised the way the
// URL standard does for the parts that matter here (scheme, host, default port).
struct UrlParts {
    std::string protocol;  // without ':'
    std::string username;
    std::string password;
    std::string hostname;
    std::string port;  // empty for the scheme's default port
    std::string pathname;
    std::string search;  // without '?'
    std::string hash;    // without '#'
};

// Nothing when the text is not an absolute URL this parser understands; callers refuse then.
std::optional<UrlParts> parse_url(std::string_view url);

class UrlPattern {
  public:
    // A constructor string such as "http://127.0.0.1:*". Components left out are filled in:
    // username, password, search and hash match anything, and so does an absent, empty or "/"
    // pathname.
    static Result<UrlPattern> compile(std::string_view constructor_string);

    bool matches(std::string_view url) const;
    bool matches(const UrlParts& url) const;

  private:
    // Literal runs between `*` wildcards.
    struct Component {
        std::vector<std::string> pieces;
        bool leading_wildcard = false;
        bool trailing_wildcard = false;
        bool matches(std::string_view text) const;
    };
    static Result<Component> compile_component(std::string_view pattern, bool lower_case);

    std::array<Component, 8> components_;
};

}  // namespace velquin::config
