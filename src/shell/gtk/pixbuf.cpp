/*
 * Decodes PNG, JPEG or ICO bytes through a gdk-pixbuf loader into the shell's tightly packed RGBA
 * Image, and wraps RGBA pixels back into pixbufs without copying them. decode_image narrows the
 * input with data_to_decode and feeds it in chunks. The size-prepared hook refuses an oversized
 * image before the pixels are allocated. The detected format is then checked, the image is widened
 * to four channels and the row padding is stripped. pixbuf_borrowing and pixbuf_of share the
 * caller's pixel memory rather than owning it.
 */
#include "shell/gtk/pixbuf.h"

#include "shell/image_codec.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace velquin::shell {
namespace {

// Format names as gdk-pixbuf reports them; any other format the loader recognises is refused.
constexpr std::string_view kFormats[] = {"png", "jpeg", "ico"};

// Filled only by on_size_prepared; an empty size_error means the size was within the bound.
struct Probe {
    std::string size_error;
};

// Before the loader allocates the image: one beyond the bound is decoded at 1 x 1 instead and
// refused afterwards.
void on_size_prepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
    auto* probe = static_cast<Probe*>(data);
    auto fits = check_image_size(static_cast<std::uint64_t>(std::max(width, 0)),
                                 static_cast<std::uint64_t>(std::max(height, 0)));
    if (fits) return;
    probe->size_error = fits.error();
    gdk_pixbuf_loader_set_size(loader, 1, 1);
}

// The format is null until the loader has identified the data, and that counts as unknown.
bool known_format(GdkPixbufLoader* loader) {
    GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
    if (!format) return false;
    gchar* name = gdk_pixbuf_format_get_name(format);
    bool known = name && std::find(std::begin(kFormats), std::end(kFormats),
                                   std::string_view(name)) != std::end(kFormats);
    g_free(name);
    return known;
}

// Takes `error` and frees it; a null error gives the damaged-data message.
Error loader_error(GError* error) {
    if (error && error->domain == GDK_PIXBUF_ERROR &&
        error->code == GDK_PIXBUF_ERROR_UNKNOWN_TYPE) {
        g_error_free(error);
        return make_error("the image is not PNG, JPEG or ICO data");
    }
    std::string text = "the image cannot be decoded: ";
    text += error && error->message ? error->message : "damaged data";
    if (error) g_error_free(error);
    return make_error(text);
}

}  // namespace

Result<Image> decode_image(std::span<const std::uint8_t> data) {
    auto readable = data_to_decode(data);
    if (!readable) return std::move(readable).take_error();
    data = *readable;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    Probe probe;
    g_signal_connect(loader, "size-prepared", G_CALLBACK(on_size_prepared), &probe);
    GError* error = nullptr;
    bool written = true;
    constexpr std::size_t kChunk = 64 * 1024;
    // Writes in 64 KiB pieces so that a refused size stops the feed early: 200 KiB goes in as 64,
    // 64, 64 and 8 KiB, and a size error raised during the first piece skips the other three.
    for (std::size_t at = 0; at < data.size() && written; at += kChunk) {
        std::size_t n = std::min(kChunk, data.size() - at);
        written = gdk_pixbuf_loader_write(loader, data.data() + at, n, &error);
        if (written && !probe.size_error.empty()) break;
    }
    GError* close_error = nullptr;
    // Close errors are collected only after a successful write, so after a failed write the
    // write's error is the one reported.
    bool closed = gdk_pixbuf_loader_close(loader, written ? &close_error : nullptr);
    // The loader names the format only once it has seen enough data, at the latest here.
    bool format_ok = !written || known_format(loader);
    auto finish = [&](Result<Image> result) {
        g_object_unref(loader);
        return result;
    };
    // The size refusal wins over every other outcome, because the 1 x 1 decode may succeed or fail
    // either way.
    if (!probe.size_error.empty()) {
        if (close_error) g_error_free(close_error);
        if (error) g_error_free(error);
        return finish(make_error(probe.size_error));
    }
    if (!written) return finish(loader_error(error));
    if (!format_ok) {
        if (close_error) g_error_free(close_error);
        return finish(make_error("the image is not PNG, JPEG or ICO data"));
    }
    if (!closed) return finish(loader_error(close_error));
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (!pixbuf) return finish(make_error("the image cannot be decoded: no picture in the data"));
    // Only a source without alpha needs the extra copy that adds it.
    bool is_rgba = gdk_pixbuf_get_has_alpha(pixbuf) && gdk_pixbuf_get_n_channels(pixbuf) == 4;
    // Either way `rgba` holds a reference of its own, which is dropped once the pixels are copied.
    GdkPixbuf* rgba =
        is_rgba ? GDK_PIXBUF(g_object_ref(pixbuf)) : gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
    int width = gdk_pixbuf_get_width(rgba), height = gdk_pixbuf_get_height(rgba);
    // Pixbuf rows may be padded: a 3-pixel row packs into 12 bytes, but its rowstride may be
    // larger, so rows are copied one at a time unless the two sizes match.
    std::size_t row = static_cast<std::size_t>(width) * 4;
    auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(rgba));
    const guint8* pixels = gdk_pixbuf_read_pixels(rgba);
    std::vector<std::uint8_t> bytes(row * height);
    if (stride == row) {
        std::memcpy(bytes.data(), pixels, bytes.size());
    } else {
        for (int y = 0; y < height; ++y) {
            std::memcpy(bytes.data() + static_cast<std::size_t>(y) * row,
                        pixels + static_cast<std::size_t>(y) * stride, row);
        }
    }
    g_object_unref(rgba);
    return finish(image_from_rgba(std::move(bytes), static_cast<std::uint64_t>(width),
                                  static_cast<std::uint64_t>(height)));
}

GdkPixbuf* pixbuf_borrowing(std::span<const std::uint8_t> rgba, std::uint32_t width,
                            std::uint32_t height) {
    // Static bytes: the pixbuf neither copies nor frees the pixels, hence the lifetime rule on the
    // caller.
    GBytes* bytes = g_bytes_new_static(rgba.data(), rgba.size());
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(width),
                                  static_cast<int>(height), static_cast<int>(width * 4));
    // The pixbuf keeps its own reference to the bytes, so this one can be dropped.
    g_bytes_unref(bytes);
    return pixbuf;
}

GdkPixbuf* pixbuf_of(const Image& image) {
    return pixbuf_borrowing(image.rgba, image.width, image.height);
}

}  // namespace velquin::shell
