/*
 * Converts between UTF-8 and UTF-16 for Windows calls. to_wide repairs the UTF-8 first and splits
 * code points above 0xFFFF into surrogate pairs. from_wide_lossy and is_valid_utf16 walk UTF-16
 * text, pairing a high surrogate only with a low one right after it.
 */
#include "platform/win32/wide.h"

#include "common/text.h"

namespace velquin::platform::win32 {
namespace {

bool is_high(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool is_low(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

// Done by hand rather than MultiByteToWideChar so that the replacement rule is the same
// as the rest of the program's (maximal subparts) whatever the Windows version.
std::wstring to_wide(std::string_view utf8) {
    const std::string valid = text::to_valid_utf8_lossy(utf8);
    std::wstring out;
    out.reserve(valid.size());
    std::size_t pos = 0;
    while (pos < valid.size()) {
        const char32_t cp = text::next_code_point(valid, pos);
        // Example: U+1F600 gives v = 0xF600, so the high unit is 0xD800 + 0x3D = 0xD83D and the
        // low unit is 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(cp));
        }
    }
    return out;
}

std::string from_wide_lossy(std::wstring_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const wchar_t c = utf16[i];
        char32_t cp = static_cast<char32_t>(c);
        if (is_high(c) && i + 1 < utf16.size() && is_low(utf16[i + 1])) {
            cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) +
                 (static_cast<char32_t>(utf16[i + 1]) - 0xDC00);
            ++i;
        } else if (is_high(c) || is_low(c)) {
            cp = 0xFFFD;
        }
        text::append_utf8(out, cp);
    }
    return out;
}

bool is_valid_utf16(std::wstring_view utf16) {
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        if (is_high(utf16[i]) && i + 1 < utf16.size() && is_low(utf16[i + 1]))
            ++i;
        else if (is_high(utf16[i]) || is_low(utf16[i]))
            return false;
    }
    return true;
}

}  // namespace velquin::platform::win32
