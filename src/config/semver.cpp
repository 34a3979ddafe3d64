/*
 * Parses a version text by cutting off build metadata at the first '+', then a pre-release at the
 * first '-', and reading the remaining core as three dot-separated numbers. Each core number must
 * be plain digits without a leading zero and fit in 64 bits; all-digit pre-release identifiers
 * follow the same leading-zero rule, build identifiers do not.
 */
#include "config/semver.h"

#include <charconv>
#include <string>

namespace velquin::config {
namespace {

bool is_digits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<std::uint64_t> number(std::string_view s) {
    // A lone "0" is allowed; "01" is not.
    if (!is_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    // from_chars reports a value beyond 64 bits as an error, which turns into nothing.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]; numeric ones without leading zeros
// when `numeric_rule`.
bool valid_identifiers(std::string_view s, bool numeric_rule) {
    static constexpr std::string_view kAllowed =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-";
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = s.find('.', start);
        const std::string_view id = s.substr(start, dot - start);
        if (id.empty() || id.find_first_not_of(kAllowed) != std::string_view::npos) return false;
        if (numeric_rule && is_digits(id) && id.size() > 1 && id[0] == '0') return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
    SemVer v;
    // Example: "1.2.3-rc.1+b.007" gives build "b.007", pre-release "rc.1" and core 1.2.3; "rc.01"
    // would be refused.
    if (auto plus = text.find('+'); plus != std::string_view::npos) {
        v.build_metadata = std::string(text.substr(plus + 1));
        if (!valid_identifiers(v.build_metadata, false)) return std::nullopt;
        text = text.substr(0, plus);
    }
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        v.pre_release = std::string(text.substr(dash + 1));
        if (!valid_identifiers(v.pre_release, true)) return std::nullopt;
        text = text.substr(0, dash);
    }
    const auto first = text.find('.');
    const auto second = first == std::string_view::npos ? first : text.find('.', first + 1);
    // Fewer than two dots leaves no patch; a third dot lands in the patch text, which then fails
    // as a number.
    if (second == std::string_view::npos) return std::nullopt;
    auto major = number(text.substr(0, first));
    auto minor = number(text.substr(first + 1, second - first - 1));
    auto patch = number(text.substr(second + 1));
    if (!major || !minor || !patch) return std::nullopt;
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    return v;
}

}  // namespace velquin::config
