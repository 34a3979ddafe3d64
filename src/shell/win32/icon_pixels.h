#pragma once
// Images at the small-icon size Windows draws in menus and the tray: scaled pixels (any thread)
// and the GDI objects made from them (main thread).
#include <windows.h>

#include <cstdint>
#include <vector>

#include "shell/image.h"

namespace velquin::shell::win32 {

// A square picture of `size` x `size` pixels, 8-bit BGRA, rows top to bottom.
struct IconPixels {
    int size = 0;
    std::vector<std::uint8_t> bgra;
};

// The image stretched to the square. Menus blend premultiplied pixels, icons take straight ones.
IconPixels scale_icon(const Image& image, int size, bool premultiplied);

// A 32-bpp top-down DIB section holding the pixels; null on failure.
HBITMAP make_dib(const IconPixels& pixels);

// An icon of straight-alpha pixels; null on failure.
HICON make_icon(const IconPixels& pixels);

}  // namespace velquin::shell::win32
