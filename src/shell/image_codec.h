#pragma once
// Reading and decoding images for the image group; each host defines them with its system's
// decoder. Any thread.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "shell/image.h"

namespace velquin::shell {

// PNG, JPEG or ICO data, decoded; other formats, damaged data and images beyond the bound are
// errors. An ICO gives its largest image.
Result<Image> decode_image(std::span<const std::uint8_t> data);

// The whole file at the absolute `path`, at most kMaxImageBytes; only a regular file.
Result<std::vector<std::uint8_t>> read_image_file(const std::string& path);

}  // namespace velquin::shell
