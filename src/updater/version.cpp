#include "updater/version.h"

#include <algorithm>

namespace velquin::updater {
namespace {

std::optional<std::uint32_t> piece_number(std::string_view piece) {
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<std::uint32_t> next_version_part(std::string_view text, std::size_t& pos) {
    // A release tagged "v0.1.3" is 0.1.3: dropping its first piece would read it as 1.3.
    if (pos == 0 && !text.empty() && (text.front() == 'v' || text.front() == 'V')) pos = 1;
    // `pos` past the end means the last piece has been read; an empty text is one empty piece.
    while (pos <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(".-", pos), text.size());
        const auto number = piece_number(text.substr(pos, end - pos));
        pos = end + 1;
        if (number) return number;
    }
    return std::nullopt;
}

VersionNumbers parse_version(std::string_view text) {
    VersionNumbers numbers;
    std::size_t pos = 0;
    while (const auto number = next_version_part(text, pos)) numbers.push_back(*number);
    return numbers;
}

bool is_newer_version(const VersionNumbers& offered, const VersionNumbers& current) {
    return std::lexicographical_compare(current.begin(), current.end(), offered.begin(),
                                        offered.end());
}

}  // namespace velquin::updater
