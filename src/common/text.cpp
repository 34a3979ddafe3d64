/*
 * Implements the UTF-8 helpers. sequence_length checks one sequence against the Unicode
 * well-formed byte ranges, and both validation and lossy repair walk the text with it. trim and
 * first_chars step by code point with next_code_point, which trusts its input to be valid already.
 * append_utf8 encodes one scalar value for the repair and lower-case paths.
 */
#include "common/text.h"

namespace velquin::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length of the well-formed sequence starting at s[i], or 0 when ill-formed. `max_prefix`
// receives the length of the maximal ill-formed subpart (at least 1).
std::size_t sequence_length(std::string_view s, std::size_t i, std::size_t& max_prefix) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    max_prefix = 1;
    if (b0 < 0x80) return 1;
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    // Lead bytes 0x80..0xC1 and 0xF5..0xFF reach the else branch and are ill-formed on their own,
    // with max_prefix 1.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        // The narrowed second-byte ranges reject overlong forms (E0 80..9F), surrogates (ED
        // A0..BF), overlong four-byte forms (F0 80..8F) and values above U+10FFFF (F4 90..BF).
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        // A sequence cut off by the end of the text is ill-formed, and max_prefix counts the bytes
        // that did match: E2 82 at the very end gives 0 with max_prefix 2.
        if (i + k >= s.size()) return 0;
        const auto b = static_cast<unsigned char>(s[i + k]);
        const unsigned char l = (k == 1) ? lo : 0x80;
        const unsigned char h = (k == 1) ? hi : 0xBF;
        if (b < l || b > h) return 0;
        max_prefix = k + 1;
    }
    return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0, prefix = 0;
    while (i < bytes.size()) {
        const std::size_t n = sequence_length(bytes, i, prefix);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string to_valid_utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0, prefix = 0;
    while (i < bytes.size()) {
        const std::size_t n = sequence_length(bytes, i, prefix);
        if (n == 0) {
            // One U+FFFD replaces the whole maximal subpart: for E2 82 41 the first two bytes
            // become one replacement, and 41 is then copied on the next pass.
            append_utf8(out, kReplacement);
            i += prefix;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

bool is_unicode_white_space(char32_t cp) {
    switch (cp) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            // U+2000..U+200A is the run of typographic spaces; U+200B lies outside it and is not
            // treated as white space.
            return cp >= 0x2000 && cp <= 0x200A;
    }
}

char32_t next_code_point(std::string_view s, std::size_t& pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    // The length comes from the lead byte alone and continuation bytes are not checked. 0x7F >> n
    // keeps the lead byte's payload bits: 5 for two bytes, 4 for three and 3 for four.
    std::size_t n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
    char32_t cp = b0 & (0x7F >> n);
    for (std::size_t k = 1; k < n && pos + k < s.size(); ++k) {
        cp = (cp << 6) | (static_cast<unsigned char>(s[pos + k]) & 0x3F);
    }
    pos += n;
    return cp;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string_view trim(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t next = begin;
        if (!is_unicode_white_space(next_code_point(s, next))) break;
        begin = next;
    }
    std::size_t end = s.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        std::size_t probe = start;
        if (!is_unicode_white_space(next_code_point(s, probe))) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

std::string_view first_chars(std::string_view s, std::size_t count) {
    std::size_t pos = 0;
    // count is in code points, not bytes: a count of 1 on "é!" returns both bytes of é.
    for (std::size_t n = 0; n < count && pos < s.size(); ++n) next_code_point(s, pos);
    return s.substr(0, pos);
}

}  // namespace velquin::text
