#pragma once
// Images between the shell's RGBA form and gdk-pixbuf.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <span>

#include "common/result.h"
#include "shell/image.h"

namespace velquin::shell {

// PNG, JPEG or ICO data, decoded; other formats, damaged data and images beyond the bound are
// errors. An ICO gives its largest image.
Result<Image> decode_image(std::span<const std::uint8_t> data);

// A new pixbuf holding a copy of the image (one reference for the caller).
GdkPixbuf* pixbuf_of(const Image& image);

}  // namespace velquin::shell
