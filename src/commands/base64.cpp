/*
 * Decodes strict Base64 in two passes over the text: the first finds where "=" padding begins and
 * checks symbols and padding, the second packs each symbol's 6 bits into bytes. A final check
 * rejects non-zero leftover bits, and each error names the offending byte value and its offset.
 */
#include "commands/base64.h"

#include <array>
#include <cstdint>

namespace velquin::commands {
namespace {

// Negative markers cannot be mistaken for symbol values, which are 0 to 63.
constexpr std::int8_t kPad = -2;
constexpr std::int8_t kBad = -1;

constexpr std::array<std::int8_t, 256> make_table() {
    std::array<std::int8_t, 256> table{};
    table.fill(kBad);
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    }
    table['='] = kPad;
    return table;
}

constexpr auto kTable = make_table();

Error invalid_symbol(unsigned char byte, std::size_t offset) {
    return make_error("Invalid symbol " + std::to_string(byte) + ", offset " +
                      std::to_string(offset) + ".");
}

}  // namespace

Result<std::string> decode_base64(std::string_view text) {
    // Every byte before the first "=" must be a symbol; after it only "=" may follow.
    std::size_t data_len = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::int8_t value = kTable[byte];
        if (value == kBad) return invalid_symbol(byte, i);
        if (value == kPad) {
            data_len = i;
            break;
        }
    }
    for (std::size_t i = data_len; i < text.size(); ++i) {
        // Anything after the first "=" that isn't "=" is reported as "=" at the padding's start:
        // "QQ=A" gives "Invalid symbol 61, offset 2."
        if (text[i] != '=') return invalid_symbol('=', data_len);
    }
    const std::size_t pad_len = text.size() - data_len;
    const std::size_t tail = data_len % 4;
    // Padding may start only in the third or fourth place of a group.
    if (pad_len > 0 && tail < 2) return invalid_symbol('=', data_len);
    if (tail == 1) return make_error("Invalid input length: " + std::to_string(text.size()));
    // Unpadded input such as "QQ" (tail 2, no padding) fails here; empty input passes every check
    // and decodes to an empty string.
    if (tail != 0 && pad_len != 4 - tail) return make_error("Invalid padding");

    std::string out;
    out.reserve(data_len / 4 * 3 + 2);
    std::uint32_t acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < data_len; ++i) {
        // For "QQ==": Q is 16, acc becomes 1040 with 12 bits, one byte 1040 >> 4 = 65 is emitted
        // and 4 bits remain, all zero.
        acc = (acc << 6) | static_cast<std::uint32_t>(kTable[static_cast<unsigned char>(text[i])]);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    // A canonical encoder leaves the bits that carry no content zero.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) {
        // "QR==" leaves acc 1041, whose low 4 bits are 1, so it fails naming symbol 82 at offset
        // 1.
        const std::size_t last = data_len - 1;
        return make_error("Invalid last symbol " +
                          std::to_string(static_cast<unsigned char>(text[last])) + ", offset " +
                          std::to_string(last) + ".");
    }
    return out;
}

}  // namespace velquin::commands
