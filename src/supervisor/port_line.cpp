/*
 * Finds the port number in the text after the readiness marker: it scans code points for the first
 * token that is not white space, then reads that token as a decimal number.
 */
#include "supervisor/port_line.h"

#include "common/text.h"

namespace velquin::supervisor {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<std::uint16_t> parse_port(std::string_view rest) {
    std::size_t pos = 0, token_begin = rest.size(), token_end = rest.size();
    while (pos < rest.size()) {
        const std::size_t at = pos;
        // next_code_point moves pos past one character, so at is the byte where that character
        // starts.
        const bool blank = text::is_unicode_white_space(text::next_code_point(rest, pos));
        if (!blank && token_begin == rest.size()) token_begin = at;
        if (blank && token_begin != rest.size()) {
            token_end = at;
            break;
        }
    }
    std::string_view digits = rest.substr(token_begin, token_end - token_begin);
    // Bytes of multi-byte characters are never ASCII digits, so trimming bytes is exact.
    while (!digits.empty() && !is_digit(digits.front())) digits.remove_prefix(1);
    while (!digits.empty() && !is_digit(digits.back())) digits.remove_suffix(1);
    if (digits.empty()) return std::nullopt;
    unsigned value = 0;
    for (char c : digits) {
        if (!is_digit(c)) return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Checked after each digit, so "999999" is rejected at 99999 before unsigned can overflow;
        // " 8080 (http)" gives 8080.
        if (value > 65535) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

}  // namespace velquin::supervisor
