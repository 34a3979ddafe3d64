/*
 * Decodes a stored page as one Brotli stream, feeding input and draining output through a fixed
 * buffer of kPiece bytes per step, and returns the text only when the stream ends cleanly.
 */
#include <brotli/decode.h>

#include <algorithm>
#include <memory>

#include "config/page_codec.h"

namespace velquin::config {
namespace {

constexpr std::size_t kPiece = 4096;

// Feeds at most kPiece bytes in and takes at most kPiece bytes out per step. An error or a
// stream cut short gives nothing.
}  // namespace

std::optional<std::string> decode_page(std::span<const std::uint8_t> data) {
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
        // Hands the decoder the next slice only once it has taken all of the previous one.
        if (avail_in == 0 && fed < data.size()) {
            next_in = data.data() + fed;
            avail_in = std::min(kPiece, data.size() - fed);
            fed += avail_in;
        }
        std::uint8_t* next_out = piece;
        std::size_t avail_out = kPiece;
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(
            decoder.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
        // Kept before the result is examined, since the step that reports success can also produce
        // the last bytes.
        out.append(reinterpret_cast<const char*>(piece), kPiece - avail_out);
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                return out;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
                // All input fed and more still wanted means a truncated stream; empty data ends
                // here too.
                if (avail_in == 0 && fed == data.size()) return std::nullopt;
                break;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                break;
            case BROTLI_DECODER_RESULT_ERROR:
                return std::nullopt;
        }
    }
}

}  // namespace velquin::config
