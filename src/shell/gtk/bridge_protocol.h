#pragma once
// What the shell and its web-process extension say to each other. Page calls travel as user
// messages from the page to its web view and are answered by reply; events travel the other
// way, to the one frame document that listens.
#include <cstddef>
#include <cstdint>

namespace velquin::shell::protocol {

// Web process to shell: one page call.
//   (command, origin, url, frame, document, payload kind, inline payload)
// `origin` is the calling document's own origin, `url` its address without the fragment, both
// read by the extension from the engine. `frame` and `document` name the calling document.
inline constexpr const char* kCallMessage = "velquin.call";
inline constexpr const char* kCallType = "(sssttyay)";
inline constexpr const char* kCallFormat = "(ssstty@ay)";  // for g_variant_new
// Reply: (answered ok, JSON text of the value or the error text).
inline constexpr const char* kCallReplyFormat = "(bs)";

// Shell to web process: one event for one listener. (frame, document, handler, message JSON)
inline constexpr const char* kEventMessage = "velquin.event";
inline constexpr const char* kEventFormat = "(ttts)";
// Reply: (the listening document is still there).
inline constexpr const char* kEventReplyFormat = "(b)";

enum class PayloadKind : std::uint8_t {
    Json = 0,        // JSON text inline
    Bytes = 1,       // raw bytes inline
    JsonSealed = 2,  // JSON text in the sealed memory file of the message's descriptor 0
    BytesSealed = 3,
    TooLarge = 4,  // nothing carried: larger than kMaxPayload
};

// What one call may carry: its arguments as JSON text, or its raw bytes.
inline constexpr std::size_t kMaxPayload = 256u * 1024 * 1024;
// Up to this size arguments travel in the message and are read on the main thread; larger
// ones go through a sealed memory file and are read by a worker.
inline constexpr std::size_t kInlinePayload = 64u * 1024;

}  // namespace velquin::shell::protocol
