/*
 * Shrinks or stretches an RGBA image into a square BGRA buffer by area averaging, then wraps such
 * pixels in GDI objects. scale_icon asks cover for each target pixel, which sums alpha-weighted
 * colour over the source area the pixel spans; scale_icon then divides that sum back into
 * premultiplied or straight colour. make_icon builds its colour bitmap with make_dib, adds a
 * monochrome mask, and frees both once CreateIconIndirect has made its own copies.
 */
#include "shell/win32/icon_pixels.h"

#include <algorithm>
#include <cstring>

namespace velquin::shell::win32 {
namespace {

// The premultiplied RGBA sum of the source pixels that one target pixel covers.
struct Sum {
    double r = 0, g = 0, b = 0, a = 0, weight = 0;
};

// Each target pixel averages the part of the source it covers, so shrinking keeps thin lines
// and enlarging repeats pixels.
Sum cover(const Image& image, double x0, double y0, double x1, double y1) {
    Sum sum;
    const auto last_x = static_cast<int>(image.width) - 1;
    const auto last_y = static_cast<int>(image.height) - 1;
    // Each loop starts at the floor of the span's start and stops at the last row or column, so a
    // span that ends exactly at the image's edge reads nothing past it.
    for (int y = static_cast<int>(y0); y <= std::min(static_cast<int>(y1), last_y); ++y) {
        // The vertical overlap of row y with the span: for y0 = 0.5, y1 = 1.5 and y = 0 it is 1 -
        // 0.5 = 0.5. A row that only touches the span's end gets 0 and is skipped.
        const double h = std::min(y1, y + 1.0) - std::max(y0, static_cast<double>(y));
        if (h <= 0) continue;
        for (int x = static_cast<int>(x0); x <= std::min(static_cast<int>(x1), last_x); ++x) {
            const double w = (std::min(x1, x + 1.0) - std::max(x0, static_cast<double>(x))) * h;
            if (w <= 0) continue;
            const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width +
                                                 static_cast<std::size_t>(x)) *
                                                4];
            const double alpha = p[3] / 255.0;
            // Colour is weighted by its own alpha as well as by the overlap, so transparent pixels
            // add no colour to the average.
            sum.r += p[0] * alpha * w;
            sum.g += p[1] * alpha * w;
            sum.b += p[2] * alpha * w;
            sum.a += p[3] * w;
            sum.weight += w;
        }
    }
    return sum;
}

std::uint8_t byte_of(double value) {
    // Rounds to nearest and clamps: 254.6 becomes 255, and a negative value becomes 0.
    return static_cast<std::uint8_t>(std::clamp(value + 0.5, 0.0, 255.0));
}

}  // namespace

IconPixels scale_icon(const Image& image, int size, bool premultiplied) {
    IconPixels out;
    // A size below 1 is taken as 1, so the buffer is never empty.
    out.size = std::max(size, 1);
    out.bgra.assign(static_cast<std::size_t>(out.size) * out.size * 4, 0);
    // An empty image gives a fully transparent square of the requested size.
    if (image.width == 0 || image.height == 0) return out;
    // Source pixels per target pixel: a 32-pixel-wide image at size 16 gives 2, so target column 3
    // covers source columns 6 to 8.
    const double sx = static_cast<double>(image.width) / out.size;
    const double sy = static_cast<double>(image.height) / out.size;
    for (int y = 0; y < out.size; ++y) {
        for (int x = 0; x < out.size; ++x) {
            const Sum s = cover(image, x * sx, y * sy, (x + 1) * sx, (y + 1) * sy);
            // A target pixel over fully transparent source stays all zero.
            if (s.weight <= 0 || s.a <= 0) continue;
            const double alpha = s.a / s.weight;
            // Colour sums are premultiplied; straight colour divides the alpha out again.
            const double divisor = premultiplied ? s.weight : s.weight * alpha / 255.0;
            std::uint8_t* q = &out.bgra[(static_cast<std::size_t>(y) * out.size + x) * 4];
            // The output is written in BGRA order from the RGBA sums.
            q[0] = byte_of(s.b / divisor);
            q[1] = byte_of(s.g / divisor);
            q[2] = byte_of(s.r / divisor);
            q[3] = byte_of(alpha);
        }
    }
    return out;
}

HBITMAP make_dib(const IconPixels& pixels) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = pixels.size;
    info.bmiHeader.biHeight = -pixels.size;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The buffer holds size x size x 4 bytes, which matches the unpadded rows of a 32-bpp section.
    // On failure the caller gets null, or a bitmap left unfilled if no bits were returned.
    if (bitmap && bits) std::memcpy(bits, pixels.bgra.data(), pixels.bgra.size());
    return bitmap;
}

HICON make_icon(const IconPixels& pixels) {
    HBITMAP color = make_dib(pixels);
    // With a 32-bpp colour bitmap the alpha channel decides; the mask is only required.
    HBITMAP mask = CreateBitmap(pixels.size, pixels.size, 1, 1, nullptr);
    HICON icon = nullptr;
    if (color && mask) {
        ICONINFO info{};
        info.fIcon = TRUE;
        info.hbmColor = color;
        info.hbmMask = mask;
        icon = CreateIconIndirect(&info);
    }
    // The icon keeps copies of both bitmaps, so they are freed here whether or not it was made.
    // The caller owns the returned icon.
    if (color) DeleteObject(color);
    if (mask) DeleteObject(mask);
    return icon;
}

}  // namespace velquin::shell::win32
