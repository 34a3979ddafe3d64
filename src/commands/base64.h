#pragma once
// Strict Base64: standard alphabet, canonical "=" padding, no non-zero trailing bits.
#include <string>
#include <string_view>

#include "common/result.h"

namespace velquin::commands {

// The decoded bytes, or the decoder's message ("Invalid symbol 10, offset 4." ...).
Result<std::string> decode_base64(std::string_view text);

}  // namespace velquin::commands
