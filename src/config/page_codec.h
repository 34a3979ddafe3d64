#pragma once
// How the built-in pages are stored in the program: Brotli streams on Linux; stored as they are
// on Windows, whose cross build has no Brotli.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace velquin::config {

// The page's text; nothing when the stored data cannot be decoded.
std::optional<std::string> decode_page(std::span<const std::uint8_t> data);

}  // namespace velquin::config
