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

// A new pixbuf that reads the RGBA pixels where they are (one reference for the caller): the
// pixels must outlive it, so callers that keep it use pixels that never go.
GdkPixbuf* pixbuf_borrowing(std::span<const std::uint8_t> rgba, std::uint32_t width,
                            std::uint32_t height);
GdkPixbuf* pixbuf_of(const Image& image);

}  // namespace velquin::shell
