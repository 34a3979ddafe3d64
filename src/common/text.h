#pragma once
// Unicode text helpers shared by every layer. All texts are UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

namespace velquin::text {

// True when the bytes are well-formed UTF-8 (no surrogates, no overlong forms).
bool is_valid_utf8(std::string_view bytes);

// The bytes with every ill-formed sequence replaced by U+FFFD (maximal-subpart rule).
std::string to_valid_utf8_lossy(std::string_view bytes);

// True when the code point has the Unicode White_Space property.
bool is_unicode_white_space(char32_t cp);

// Removes leading and trailing Unicode White_Space. Input must be valid UTF-8.
std::string_view trim(std::string_view s);

// The first `count` Unicode scalar values of a valid UTF-8 text (the whole text when shorter).
std::string_view first_chars(std::string_view s, std::size_t count);

// Full Unicode lower-case mapping (including multi-character mappings). Input valid UTF-8.
std::string to_lower(std::string_view s);

// Decodes one scalar value at `pos` of valid UTF-8, advancing `pos`.
char32_t next_code_point(std::string_view s, std::size_t& pos);

// Appends the UTF-8 form of a scalar value.
void append_utf8(std::string& out, char32_t cp);

}  // namespace velquin::text
