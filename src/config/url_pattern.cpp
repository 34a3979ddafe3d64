/*
 * Compiles a URL pattern constructor string into eight components, one for each URL part, and
 * checks URLs against them. compile splits the string on unescaped delimiters into protocol, user
 * info, host, port, path, search and hash. It then fills in the parts left out and hands each part
 * to compile_component, which turns it into literal pieces separated by `*` and lower-cases
 * protocol and host. matches parses the URL with parse_url and requires every component to match
 * its part, in the order of the Part enumeration.
 */
#include "config/url_pattern.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace velquin::config {
namespace {

// Indexes both the parts array and components_, in the same order in which matches(const
// UrlParts&) lists the URL's fields; reordering it breaks that pairing.
enum Part : std::size_t {
    kProtocol,
    kUsername,
    kPassword,
    kHostname,
    kPort,
    kPathname,
    kSearch,
    kHash,
};

// The first unescaped occurrence of any of `chars` at or after `from`.
std::size_t find_unescaped(std::string_view text, std::string_view chars, std::size_t from = 0) {
    // A backslash skips the character after it, so an escaped delimiter never counts; the
    // backslash itself stays in the text for compile_component to consume.
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (chars.find(text[i]) != std::string_view::npos) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Scans forward and keeps the last hit, because escapes can only be recognised left to right; for
// "a@b@host" it returns 3.
std::size_t rfind_unescaped(std::string_view text, char c) {
    std::size_t found = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == c) {
            found = i;
        }
    }
    return found;
}

bool is_name_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

}  // namespace

Result<UrlPattern::Component> UrlPattern::compile_component(std::string_view pattern,
                                                            bool lower_case) {
    Component component;
    std::string literal;
    bool ends_in_wildcard = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        // A `*` closes the current literal run; a star before any piece sets leading_wildcard, and
        // repeated stars add nothing, so "a**b" gives the pieces "a" and "b".
        if (c == '*') {
            if (!literal.empty()) {
                component.pieces.push_back(std::move(literal));
                literal.clear();
            } else if (component.pieces.empty()) {
                component.leading_wildcard = true;
            }
            ends_in_wildcard = true;
            continue;
        }
        // The escaped character is taken literally, even `*` or `(`, and a pattern ending in a
        // lone backslash is refused.
        if (c == '\\') {
            if (i + 1 == pattern.size()) return make_error("URL pattern ends in an escape");
            c = pattern[++i];
        } else if (std::string_view("(){}+?").find(c) != std::string_view::npos ||
                   (c == ':' && i + 1 < pattern.size() && is_name_start(pattern[i + 1]))) {
            // Groups, modifiers and named parameters such as ":id" are refused rather than read as
            // literal text, so a '?' left inside a search such as "a?b" fails too.
            return make_error("URL pattern syntax not supported: " + std::string(pattern));
        }
        // Only ASCII letters are folded; compile asks for this for protocol and hostname only.
        if (lower_case && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        literal.push_back(c);
        ends_in_wildcard = false;
    }
    if (!literal.empty()) component.pieces.push_back(std::move(literal));
    component.trailing_wildcard = ends_in_wildcard;
    return component;
}

bool UrlPattern::Component::matches(std::string_view text) const {
    // No literal at all: "*" matches anything, while an empty pattern matches only empty text.
    if (pieces.empty()) return leading_wildcard || text.empty();
    std::size_t first = 0, last = pieces.size();
    if (!leading_wildcard) {
        if (!text.starts_with(pieces.front())) return false;
        text.remove_prefix(pieces.front().size());
        first = 1;
        // A single literal without a leading wildcard: "abc" matches only "abc", and "abc*"
        // matches any text that starts with it.
        if (pieces.size() == 1) return trailing_wildcard || text.empty();
    }
    // The last piece is cut from the end before the middle search, so no earlier piece can use it
    // up: for "*a*a", "aa" matches but "xa" does not, since its one a goes to the suffix.
    if (!trailing_wildcard) {
        if (!text.ends_with(pieces.back())) return false;
        text.remove_suffix(pieces.back().size());
        --last;
    }
    // Between fixed ends, taking each piece at its earliest place is always right.
    for (std::size_t i = first; i < last; ++i) {
        std::size_t at = text.find(pieces[i]);
        if (at == std::string_view::npos) return false;
        text.remove_prefix(at + pieces[i].size());
    }
    return true;
}

Result<UrlPattern> UrlPattern::compile(std::string_view input) {
    std::array<std::optional<std::string_view>, 8> parts;

    // The first unescaped one of these must be a ':' after at least one character and followed by
    // "//"; "localhost/x" and "http:x" are refused.
    std::size_t colon = find_unescaped(input, ":/?#");
    if (colon == std::string_view::npos || input[colon] != ':' || colon == 0 ||
        input.substr(colon + 1, 2) != "//") {
        return make_error("URL pattern needs a scheme and an authority: " + std::string(input));
    }
    parts[kProtocol] = input.substr(0, colon);
    std::string_view rest = input.substr(colon + 3);

    // The authority runs to the first unescaped '/', '?' or '#'; rest keeps that delimiter, so the
    // pathname includes its leading '/'.
    std::size_t authority_end = find_unescaped(rest, "/?#");
    std::string_view authority = rest.substr(0, authority_end);
    rest =
        authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);

    // User info ends at the last unescaped '@' and splits at its first ':'; without an '@',
    // username and password stay absent and are later filled with "*".
    if (std::size_t at = rfind_unescaped(authority, '@'); at != std::string_view::npos) {
        std::string_view info = authority.substr(0, at);
        authority.remove_prefix(at + 1);
        std::size_t sep = find_unescaped(info, ":");
        parts[kUsername] = info.substr(0, sep);
        if (sep != std::string_view::npos) parts[kPassword] = info.substr(sep + 1);
    }
    // A bracketed IPv6 host is skipped before the port colon is sought: "[::1]:8080" gives host
    // "[::1]" and port "8080".
    std::size_t host_end = authority.starts_with("[") ? find_unescaped(authority, "]") : 0;
    if (host_end == std::string_view::npos) return make_error("URL pattern: unclosed IPv6 host");
    std::size_t port_at = find_unescaped(authority, ":", host_end);
    parts[kHostname] = authority.substr(0, port_at);
    if (port_at != std::string_view::npos) parts[kPort] = authority.substr(port_at + 1);

    std::size_t query_at = find_unescaped(rest, "?#");
    parts[kPathname] = rest.substr(0, query_at);
    if (query_at != std::string_view::npos) {
        std::string_view tail = rest.substr(query_at);
        if (tail[0] == '?') {
            std::size_t hash_at = find_unescaped(tail, "#");
            // hash_at counts from the '?', so the search is the hash_at - 1 characters after it:
            // "?a=1#x" gives the search "a=1" and the hash "x".
            parts[kSearch] =
                tail.substr(1, hash_at == std::string_view::npos ? hash_at : hash_at - 1);
            tail = hash_at == std::string_view::npos ? std::string_view() : tail.substr(hash_at);
        }
        if (!tail.empty()) parts[kHash] = tail.substr(1);
    }

    // Left-out components match anything; an empty pattern would match only the empty text.
    auto fill = [&](Part part, bool when_empty, std::string_view also = {}) {
        auto& value = parts[part];
        if (!value || (when_empty && value->empty()) || (!also.empty() && *value == also)) {
            value = "*";
        }
    };
    // Username and password are filled only when absent, so "@host" keeps an empty username, which
    // matches only an empty one.
    fill(kUsername, false);
    fill(kPassword, false);
    fill(kPathname, true, "/");
    fill(kSearch, true);
    fill(kHash, true);
    if (!parts[kPort]) parts[kPort] = "";

    UrlPattern pattern;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Every part is set by this point, so the dereference holds; the first component that
        // fails to compile ends compile with its error.
        auto component = compile_component(*parts[i], i == kProtocol || i == kHostname);
        if (!component) return std::move(component).take_error();
        pattern.components_[i] = std::move(*component);
    }
    return pattern;
}

// A URL that parse_url cannot read matches no pattern.
bool UrlPattern::matches(std::string_view url) const {
    auto parts = parse_url(url);
    return parts && matches(*parts);
}

bool UrlPattern::matches(const UrlParts& url) const {
    // Listed in the order of Part, so values[i] pairs with components_[i].
    const std::string* values[] = {&url.protocol, &url.username, &url.password, &url.hostname,
                                   &url.port,     &url.pathname, &url.search,   &url.hash};
    for (std::size_t i = 0; i < components_.size(); ++i) {
        if (!components_[i].matches(*values[i])) return false;
    }
    return true;
}

}  // namespace velquin::config
