/*
 * Finds a SHA-256 digest in a hash tool's free-form output. The output is split at Unicode white
 * space, and the first token that is exactly 64 ASCII hex digits is returned in lower case.
 */
#include "updater/hash.h"

#include "common/text.h"

namespace velquin::updater {
namespace {

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_hash_token(std::string_view token) {
    if (token.size() != 64) return false;
    for (const char c : token) {
        if (!is_hex_digit(c)) return false;
    }
    return true;
}

// Only 'A' to 'F' need folding, because is_hash_token has already limited the token to hex digits.
std::string ascii_lower(std::string_view hex) {
    std::string lower(hex);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

}  // namespace

std::optional<std::string> hash_in_tool_output(std::string_view output) {
    // Invalid bytes are replaced first, so next_code_point only ever walks valid UTF-8.
    const std::string text = text::to_valid_utf8_lossy(output);
    std::size_t pos = 0, token_start = 0;
    // The loop runs up to pos == size so that a final token with no white space after it is still
    // checked.
    while (pos <= text.size()) {
        const std::size_t here = pos;
        const bool at_end = pos == text.size();
        if (at_end || text::is_unicode_white_space(text::next_code_point(text, pos))) {
            const std::string_view token(text.data() + token_start, here - token_start);
            if (is_hash_token(token)) return ascii_lower(token);
            // The next token starts after the white-space code point. Runs of blanks give empty
            // tokens, which fail the length check.
            token_start = pos;
            if (at_end) break;
        }
    }
    return std::nullopt;
}

}  // namespace velquin::updater
