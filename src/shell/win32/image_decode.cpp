// PNG, JPEG and ICO decoding with the Windows Imaging Component.
#include <wincodec.h>
#include <windows.h>
#include <wrl/client.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "platform/fs.h"
#include "shell/image_codec.h"

namespace velquin::shell {
namespace {

using Microsoft::WRL::ComPtr;

// Any thread may decode: a worker joins the multi-threaded apartment for the call; a thread
// already in a single-threaded one serves as well.
class ComForCall {
  public:
    // Every decode enters COM and leaves it again, so threads need no earlier setup.
    ComForCall() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComForCall() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComForCall(const ComForCall&) = delete;
    ComForCall& operator=(const ComForCall&) = delete;
    // RPC_E_CHANGED_MODE means the thread is already in a single-threaded apartment, where WIC
    // works too. It counts as a failed call, so the destructor calls no CoUninitialize for it.
    HRESULT result() const { return result_ == RPC_E_CHANGED_MODE ? S_OK : result_; }

  private:
    HRESULT result_;
};

// The container the data's signature names; only these three are decoded, whatever else WIC
// could read.
std::optional<GUID> container_of(std::span<const std::uint8_t> data) {
    auto starts = [&](std::initializer_list<std::uint8_t> signature) {
        return data.size() >= signature.size() &&
               std::equal(signature.begin(), signature.end(), data.begin());
    };
    if (starts({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'})) return GUID_ContainerFormatPng;
    if (starts({0xff, 0xd8, 0xff})) return GUID_ContainerFormatJpeg;
    if (starts({0, 0, 1, 0})) return GUID_ContainerFormatIco;
    return std::nullopt;
}

Error decode_error(HRESULT hr) {
    std::string reason = platform::system_error_text(static_cast<int>(hr));
    // WIC's own codes have no system text.
    if (reason.starts_with("error ")) {
        // Sixteen bytes hold "0x", eight hex digits and the terminator.
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
        reason = std::string("error ") + code;
    }
    return make_error("the image cannot be decoded: " + reason);
}

// An icon's largest image; the only one of the other formats. (Not a Result of a ComPtr: its
// operator& would release it.)
Result<void> choose_frame(IWICBitmapDecoder* decoder, bool icon,
                          ComPtr<IWICBitmapFrameDecode>& best) {
    UINT count = 0;
    if (HRESULT hr = decoder->GetFrameCount(&count); FAILED(hr)) return decode_error(hr);
    if (count == 0) return make_error("the image cannot be decoded: no picture in the data");
    std::uint64_t best_area = 0;
    // Only frame 0 is read for PNG and JPEG. For ICO every frame is read and the largest area
    // wins; on a tie the earlier frame is kept, so 16x16, 32x32 and 32x32 picks the second.
    for (UINT i = 0; i < (icon ? count : 1); ++i) {
        ComPtr<IWICBitmapFrameDecode> frame;
        if (HRESULT hr = decoder->GetFrame(i, &frame); FAILED(hr)) return decode_error(hr);
        UINT width = 0, height = 0;
        if (HRESULT hr = frame->GetSize(&width, &height); FAILED(hr)) return decode_error(hr);
        // The area is computed in 64 bits so that width times height cannot wrap.
        const std::uint64_t area = std::uint64_t{width} * height;
        // The first frame is always taken, even with an area of 0, so `best` is set whenever this
        // returns success.
        if (!best || area > best_area) {
            best = frame;
            best_area = area;
        }
    }
    return {};
}

Result<Image> decode_frame(IWICBitmapFrameDecode* frame) {
    UINT width = 0, height = 0;
    if (HRESULT hr = frame->GetSize(&width, &height); FAILED(hr)) return decode_error(hr);
    // Before any pixel is decoded.
    if (auto fits = check_image_size(width, height); !fits) return std::move(fits).take_error();
    ComPtr<IWICBitmapSource> bgra;
    if (HRESULT hr = WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame, &bgra);
        FAILED(hr)) {
        return decode_error(hr);
    }
    // Rows are packed with four bytes per pixel, matching the 32-bpp BGRA source that the
    // conversion produced.
    const UINT stride = width * 4;
    std::vector<std::uint8_t> pixels(std::size_t{stride} * height);
    if (HRESULT hr =
            bgra->CopyPixels(nullptr, stride, static_cast<UINT>(pixels.size()), pixels.data());
        FAILED(hr)) {
        return decode_error(hr);
    }
    // Swaps blue and red in each pixel, turning WIC's BGRA into the RGBA that image_from_rgba
    // takes.
    for (std::size_t at = 0; at < pixels.size(); at += 4) std::swap(pixels[at], pixels[at + 2]);
    return image_from_rgba(std::move(pixels), width, height);
}

}  // namespace

Result<Image> decode_image(std::span<const std::uint8_t> data) {
    // The input is replaced by what data_to_decode returns, and any failure it reports is returned
    // unchanged.
    auto readable = data_to_decode(data);
    if (!readable) return std::move(readable).take_error();
    data = *readable;
    auto container = container_of(data);
    if (!container) return make_error("the image is not PNG, JPEG or ICO data");
    // COM is entered only after the format check, so data in any other format is refused without
    // it.
    ComForCall com;
    if (FAILED(com.result())) return decode_error(com.result());
    ComPtr<IWICImagingFactory> factory;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(&factory));
    if (FAILED(hr)) return decode_error(hr);
    ComPtr<IWICStream> stream;
    if (hr = factory->CreateStream(&stream); FAILED(hr)) return decode_error(hr);
    // The API takes a non-const pointer. The stream and decoder live only for this call, while
    // `data` is still valid.
    hr = stream->InitializeFromMemory(const_cast<BYTE*>(data.data()),
                                      static_cast<DWORD>(data.size()));
    if (FAILED(hr)) return decode_error(hr);
    ComPtr<IWICBitmapDecoder> decoder;
    if (hr = factory->CreateDecoder(*container, nullptr, &decoder); FAILED(hr)) {
        return decode_error(hr);
    }
    if (hr = decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand); FAILED(hr)) {
        return decode_error(hr);
    }
    ComPtr<IWICBitmapFrameDecode> frame;
    // Only ICO data has its frames compared; the other formats take their first frame.
    auto chosen = choose_frame(decoder.Get(), *container == GUID_ContainerFormatIco, frame);
    if (!chosen) return std::move(chosen).take_error();
    return decode_frame(frame.Get());
}

}  // namespace velquin::shell
