/*
 * Builds image test data in memory. WIC encodes raw BGRA pixels into a requested container and
 * pixel format, and two helpers lay out ICO files by hand, either with 32-bit bitmap images or
 * with one embedded PNG. The little-endian writers put16 and put32 assemble the ICO header, the
 * 16-byte directory entries and the bitmap headers. A failing checked WIC call throws a
 * runtime_error naming the step.
 */
#include "image_fixtures.h"

#include <objbase.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <stdexcept>

namespace velquin::wintest {
namespace {

using Microsoft::WRL::ComPtr;

void check(HRESULT hr, const char* what) {
    if (FAILED(hr)) throw std::runtime_error(std::string(what) + " failed");
}

void put16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

std::string icon_header(std::size_t count) {
    std::string out;
    // Reserved 0, then type 1 for an icon, then the entry count: six bytes in all.
    put16(out, 0);
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(count));
    return out;
}

void put_entry(std::string& out, std::uint32_t w, std::uint32_t h, std::size_t size,
               std::size_t offset) {
    // Sizes of 256 or more do not fit the byte and are written as 0, the ICO form for 256.
    out.push_back(static_cast<char>(w >= 256 ? 0 : w));
    out.push_back(static_cast<char>(h >= 256 ? 0 : h));
    out.push_back(0);  // colours
    out.push_back(0);
    put16(out, 1);   // planes
    put16(out, 32);  // bits
    put32(out, static_cast<std::uint32_t>(size));
    put32(out, static_cast<std::uint32_t>(offset));
}

}  // namespace

std::string wic_encoded(const GUID& container, const GUID& pixel_format, UINT width, UINT height,
                        const std::vector<std::uint8_t>& bgra) {
    // The result is kept because only a successful initialisation, including one already made on
    // this thread, is balanced by CoUninitialize.
    HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::string out;
    {
        // The COM objects live in this block so they are released before COM is uninitialised.
        ComPtr<IWICImagingFactory> factory;
        check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                               IID_PPV_ARGS(&factory)),
              "factory");
        ComPtr<IStream> stream;
        // TRUE makes the stream free its memory when released, so the bytes are copied out before
        // the block ends.
        check(CreateStreamOnHGlobal(nullptr, TRUE, &stream), "stream");
        ComPtr<IWICBitmapEncoder> encoder;
        check(factory->CreateEncoder(container, nullptr, &encoder), "encoder");
        check(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache), "encoder init");
        ComPtr<IWICBitmapFrameEncode> frame;
        check(encoder->CreateNewFrame(&frame, nullptr), "frame");
        check(frame->Initialize(nullptr), "frame init");
        check(frame->SetSize(width, height), "size");
        // SetPixelFormat may replace the requested format with the nearest one the encoder
        // supports, so the copy is checked after the call.
        GUID format = pixel_format;
        check(frame->SetPixelFormat(&format), "pixel format");
        ComPtr<IWICBitmap> bitmap;
        check(factory->CreateBitmapFromMemory(width, height, GUID_WICPixelFormat32bppBGRA,
                                              width * 4, static_cast<UINT>(bgra.size()),
                                              const_cast<BYTE*>(bgra.data()), &bitmap),
              "bitmap");
        ComPtr<IWICBitmapSource> source = bitmap;
        // The bitmap is made as 32bppBGRA; when the frame takes another format, for example
        // 24bppBGR for JPEG, it is converted first.
        if (!IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA)) {
            check(WICConvertBitmapSource(format, bitmap.Get(), &source), "convert");
        }
        check(frame->WriteSource(source.Get(), nullptr), "write");
        check(frame->Commit(), "frame commit");
        check(encoder->Commit(), "commit");
        HGLOBAL memory = nullptr;
        check(GetHGlobalFromStream(stream.Get(), &memory), "memory");
        STATSTG stat{};
        check(stream->Stat(&stat, STATFLAG_NONAME), "stat");
        const auto* bytes = static_cast<const char*>(GlobalLock(memory));
        // Stat gives the number of bytes the stream holds, and exactly that many are copied from
        // the locked memory.
        out.assign(bytes, static_cast<std::size_t>(stat.cbSize.QuadPart));
        GlobalUnlock(memory);
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return out;
}

std::string bitmap_icon(const std::vector<IconEntry>& entries) {
    std::vector<std::string> images;
    for (const auto& e : entries) {
        std::string image;
        // A 40-byte bitmap header: width, doubled height, one plane, 32 bits, then six zero
        // fields.
        put32(image, 40);
        put32(image, e.width);
        put32(image, e.height * 2);  // the colour rows, then the mask's
        put16(image, 1);
        put16(image, 32);
        for (int i = 0; i < 6; ++i) put32(image, 0);
        // Without pixels only the header is written, so an entry can declare a huge size in a few
        // bytes.
        if (e.with_pixels) {
            for (std::uint32_t p = 0; p < e.width * e.height; ++p) put32(image, e.bgra);
            // The mask has one bit per pixel, with rows padded to 4 bytes: width 16 or 32 gives 4
            // bytes, 33 gives 8; the mask stays all zero.
            const std::uint32_t mask_row = ((e.width + 31) / 32) * 4;
            image.append(std::size_t{mask_row} * e.height, '\0');
        }
        images.push_back(std::move(image));
    }
    std::string out = icon_header(entries.size());
    // Images start after the 6-byte header and one 16-byte entry each, so with three entries the
    // first image is at 54.
    std::size_t offset = 6 + 16 * entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        put_entry(out, entries[i].width, entries[i].height, images[i].size(), offset);
        offset += images[i].size();
    }
    for (const auto& image : images) out += image;
    return out;
}

std::string png_icon(const std::string& png) {
    std::string out = icon_header(1);
    // With one entry the PNG starts at 6 + 16 = 22; the 0 sizes are written whatever the PNG's own
    // size is.
    put_entry(out, 0, 0, png.size(), 22);
    return out + png;
}

}  // namespace velquin::wintest
