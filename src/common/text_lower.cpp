/*
 * Lower-cases UTF-8 text. ASCII letters are shifted directly, and every other code point is looked
 * up in kLowerTable, which must be sorted by code for the binary search. An entry may map to
 * several code points, its to list ending at the first zero; code points without an entry are
 * copied unchanged.
 */
#include <algorithm>
#include <iterator>

#include "common/text.h"

namespace velquin::text {
namespace {
#include "lower_table.inc"
}  // namespace

std::string to_lower(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    while (pos < s.size()) {
        const auto c = static_cast<unsigned char>(s[pos]);
        if (c < 0x80) {  // the common case, without a table search
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A'))
                                               : static_cast<char>(c));
            ++pos;
            continue;
        }
        const char32_t cp = next_code_point(s, pos);
        const auto it =
            std::lower_bound(std::begin(kLowerTable), std::end(kLowerTable), cp,
                             [](const LowerEntry& e, char32_t v) { return e.code < v; });
        if (it == std::end(kLowerTable) || it->code != cp) {
            append_utf8(out, cp);
            continue;
        }
        for (char32_t m : it->to) {
            if (m == 0) break;
            append_utf8(out, m);
        }
    }
    return out;
}

}  // namespace velquin::text
