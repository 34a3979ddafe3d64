// A parser for absolute URLs, after the URL standard, for what URL patterns compare. Anything it
// does not understand (non-ASCII hosts, malformed IPv4 numbers, bad ports) is no URL at all, so a
// grant never matches by accident.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/url_pattern.h"

namespace velquin::config {
namespace {

bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
char to_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only these schemes have a default port, which parse_port elides; "https" with port 443 ends with
// an empty port.
std::optional<std::string_view> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return "80";
    if (scheme == "https" || scheme == "wss") return "443";
    if (scheme == "ftp") return "21";
    return std::nullopt;
}

// Special schemes get backslash-to-slash, a forced authority except for file, percent-decoded
// lowercase hosts and a "/" path when empty.
bool is_special(std::string_view scheme) {
    return default_port(scheme).has_value() || scheme == "file";
}

int hex_value(char c) {
    if (is_digit(c)) return c - '0';
    c = to_lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two hex digits after the '%'; otherwise the '%' is copied as written, as
        // in "%zz".
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// Always returns at least one part and keeps empty ones, so "a..b" gives "a", "", "b".
std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// An IPv4 part: decimal, 0x hex, or octal with a leading zero.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
    if (part.empty()) return std::nullopt;
    int radix = 10;
    // Example: "0x1F" is read as hex 31, "017" as octal 15, and "08" fails since 8 is no octal
    // digit; a bare "0x" counts as zero.
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        radix = 16;
        part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
        radix = 8;
        part.remove_prefix(1);
    }
    if (part.empty()) return 0;
    std::uint64_t value = 0;
    for (char c : part) {
        int digit = hex_value(c);
        if (digit < 0 || digit >= radix) return std::nullopt;
        value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
        // Checking after each digit keeps any part from exceeding 32 bits, whatever follows.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return value;
}

// Decides whether a special host must be an IPv4 address: after dropping one trailing empty label,
// the last label is all decimal digits or 0x followed by hex digits, possibly none.
bool ends_in_number(std::string_view host) {
    auto parts = split(host, '.');
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    std::string_view last = parts.back();
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) {
        return true;
    }
    return last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') &&
           last.substr(2).find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

std::optional<std::string> parse_ipv4(std::string_view host) {
    auto parts = split(host, '.');
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (auto part : parts) {
        auto n = ipv4_number(part);
        if (!n) return std::nullopt;
        numbers.push_back(*n);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return std::nullopt;
    }
    std::uint64_t limit = 1ull << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) return std::nullopt;
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        address += numbers[i] << (8 * (3 - i));
    }
    return std::to_string((address >> 24) & 255) + "." + std::to_string((address >> 16) & 255) +
           "." + std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

bool forbidden_host_char(char c) {
    // The explicit length 18 keeps the leading NUL inside the set.
    return std::string_view("\0\t\n\r #/:<>?@[\\]^|", 18).find(c) != std::string_view::npos;
}

std::optional<std::string> parse_host(std::string_view raw, bool special) {
    // A bracketed host keeps its brackets and is lowercased; "[]" and any character besides hex
    // digits, ':' and '.' make it no host.
    if (!raw.empty() && raw.front() == '[') {
        if (raw.back() != ']' || raw.size() < 3) return std::nullopt;
        std::string out;
        for (char c : raw.substr(1, raw.size() - 2)) {
            if (hex_value(c) < 0 && c != ':' && c != '.') return std::nullopt;
            out.push_back(to_lower(c));
        }
        return "[" + out + "]";
    }
    // Hosts of non-special schemes are kept as written, case and escapes included, and may be
    // empty.
    if (!special) {
        for (char c : raw) {
            if (forbidden_host_char(c)) return std::nullopt;
        }
        return std::string(raw);
    }
    // Decoding comes before the checks, so "%41" is read as "a" and an escaped forbidden character
    // is still refused.
    std::string host = percent_decode(raw);
    if (host.empty()) return std::nullopt;
    for (char& c : host) {
        auto u = static_cast<unsigned char>(c);
        // Internationalised names would need IDNA; refusing them is the safe side.
        if (u >= 0x7F || u < 0x20 || c == '%' || forbidden_host_char(c)) return std::nullopt;
        c = to_lower(c);
    }
    if (ends_in_number(host)) return parse_ipv4(host);
    return host;
}

std::optional<std::string> parse_port(std::string_view raw, std::string_view scheme) {
    if (raw.empty()) return std::string();
    std::uint32_t value = 0;
    for (char c : raw) {
        if (!is_digit(c)) return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > 65535) return std::nullopt;
    }
    std::string port = std::to_string(value);
    // Leading zeros vanish through to_string, so "0080" on http becomes "80" and then the empty
    // default.
    if (default_port(scheme) == std::optional<std::string_view>(port)) return std::string();
    return port;
}

}  // namespace

std::optional<UrlParts> parse_url(std::string_view input) {
    while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) {
        input.remove_prefix(1);
    }
    while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) {
        input.remove_suffix(1);
    }
    std::string text;
    for (char c : input) {
        if (c != '\t' && c != '\n' && c != '\r') text.push_back(c);
    }

    UrlParts url;
    std::size_t colon = text.find(':');
    // The scheme runs to the first colon and must start with a letter; it is stored lowercased in
    // protocol.
    if (colon == std::string::npos || colon == 0 || !is_alpha(text[0])) return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i) {
        char c = text[i];
        if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
        url.protocol.push_back(to_lower(c));
    }
    bool special = is_special(url.protocol);
    std::string rest = text.substr(colon + 1);
    if (special) {
        for (char& c : rest) {
            if (c == '#') break;
            if (c == '\\') c = '/';
        }
    }

    // The fragment and the query come off first; neither can hold the other's delimiter.
    if (auto at = rest.find('#'); at != std::string::npos) {
        url.hash = rest.substr(at + 1);
        rest.resize(at);
    }
    if (auto at = rest.find('?'); at != std::string::npos) {
        url.search = rest.substr(at + 1);
        rest.resize(at);
    }

    // Special schemes other than file always have an authority, even without "//", as in
    // "http:example.com"; file and other schemes need the "//".
    bool has_authority =
        special ? url.protocol != "file" || rest.starts_with("//") : rest.starts_with("//");
    if (has_authority) {
        // Special schemes skip any number of leading slashes; others skip exactly the two they
        // were checked to start with.
        std::size_t start = rest.find_first_not_of('/');
        if (!special) start = 2;
        if (start == std::string::npos) start = rest.size();
        std::size_t end = rest.find('/', start);
        if (end == std::string::npos) end = rest.size();
        std::string_view authority = std::string_view(rest).substr(start, end - start);
        url.pathname = rest.substr(end);

        // The last '@' ends the user info, so an earlier '@' stays in the username or password;
        // the first ':' in it splits the two.
        if (auto at = authority.rfind('@'); at != std::string_view::npos) {
            std::string_view info = authority.substr(0, at);
            authority.remove_prefix(at + 1);
            auto sep = info.find(':');
            url.username = std::string(info.substr(0, sep));
            if (sep != std::string_view::npos) url.password = std::string(info.substr(sep + 1));
        }
        // A colon followed by ']' belongs to a bracketed address, not to a port.
        std::size_t port_at = authority.rfind(':');
        if (port_at != std::string_view::npos &&
            authority.find(']', port_at) != std::string_view::npos) {
            port_at = std::string_view::npos;
        }
        std::string_view host = authority.substr(0, port_at);
        if (port_at != std::string_view::npos) {
            auto port = parse_port(authority.substr(port_at + 1), url.protocol);
            if (!port) return std::nullopt;
            url.port = *port;
        }
        // A file URL may have an empty host; every other scheme sends its host through parse_host.
        if (url.protocol == "file" && host.empty()) {
            url.hostname.clear();
        } else {
            auto parsed = parse_host(host, special);
            if (!parsed) return std::nullopt;
            url.hostname = *parsed;
        }
    } else {
        // Without an authority the whole rest is the path, e.g. "a@b" for "mailto:a@b".
        url.pathname = rest;
    }
    // Appending, not assigning "/": GCC 12 at -O3 warns wrongly on a one-character literal
    // assigned to a std::string (GCC bug 105329, -Wrestrict).
    if (special && url.pathname.empty()) url.pathname.push_back('/');
    return url;
}

}  // namespace velquin::config
