/*
 * Returns the stored bytes as the page text unchanged; never fails.
 */
#include "config/page_codec.h"

namespace velquin::config {

std::optional<std::string> decode_page(std::span<const std::uint8_t> data) {
    return std::string(data.begin(), data.end());
}

}  // namespace velquin::config
