#pragma once
// Images between the shell's RGBA form and gdk-pixbuf; decode_image (shell/image_codec.h) is
// gdk-pixbuf's here.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <span>

#include "common/result.h"
#include "shell/image.h"

namespace velquin::shell {

// A new pixbuf that reads the RGBA pixels where they are (one reference for the caller): the
// pixels must outlive it, so callers that keep it use pixels that never go.
GdkPixbuf* pixbuf_borrowing(std::span<const std::uint8_t> rgba, std::uint32_t width,
                            std::uint32_t height);
GdkPixbuf* pixbuf_of(const Image& image);

}  // namespace velquin::shell
