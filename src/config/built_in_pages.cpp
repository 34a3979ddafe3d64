#include "config/built_in_pages.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

#include "config/page_chain.h"

namespace velquin::config {
namespace {

constexpr std::size_t kPiece = 4096;
constexpr std::string_view kErrorPage = "/error.html";
constexpr std::string_view kStoredLogPlace = "详细日志：%APPDATA%\\cn.marvo.desktop\\desktop.log";
constexpr std::string_view kLogHint = "详细日志：";

std::string html_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Feeds at most kPiece bytes in and takes at most kPiece bytes out per step. An error or a
// stream cut short gives nothing.
std::optional<std::string> decode_stream(std::span<const std::uint8_t> data) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
    if (!decoder) return std::nullopt;
    std::string out;
    out.reserve(data.size());
    std::size_t fed = 0;
    const std::uint8_t* next_in = nullptr;
    std::size_t avail_in = 0;
    std::uint8_t piece[kPiece];
    for (;;) {
        if (avail_in == 0 && fed < data.size()) {
            next_in = data.data() + fed;
            avail_in = std::min(kPiece, data.size() - fed);
            fed += avail_in;
        }
        std::uint8_t* next_out = piece;
        std::size_t avail_out = kPiece;
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(
            decoder.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
        out.append(reinterpret_cast<const char*>(piece), kPiece - avail_out);
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                return out;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
                if (avail_in == 0 && fed == data.size()) return std::nullopt;
                break;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                break;
            case BROTLI_DECODER_RESULT_ERROR:
                return std::nullopt;
        }
    }
}

std::optional<std::string> load_from(std::span<const BuiltInPage> table, std::string_view path) {
    for (const BuiltInPage& page : table)
        if (page.path == path) return decode_stream(page.data);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> load_built_in_page(std::string_view path) {
    return load_from(built_in_page_table(), path);
}

std::optional<std::string> BuiltInPages::get(std::string_view path) const {
    std::optional<std::string> page = load_from(table_, path);
    if (!page || log_file_.empty() || path != kErrorPage) return page;
    const std::size_t at = page->find(kStoredLogPlace);
    if (at != std::string::npos)
        page->replace(at, kStoredLogPlace.size(), std::string(kLogHint) + html_text(log_file_));
    return page;
}

std::optional<std::string> serve_built_in_page(std::string_view request_path) {
    for (const std::string& key : page_candidates(request_path))
        if (auto page = load_built_in_page(key)) return page;
    return std::nullopt;
}

}  // namespace velquin::config
