#pragma once
// The web process's side of the bridge: which document each frame shows, with what the bridge
// in that document's window knows about it. Main thread of the web process only.
#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace velquin::shell::extension {

struct Handler {
    JSCValue* fn = nullptr;  // one reference
};

// One document of one frame. The frame's entry holds the only strong reference; the bridge's
// functions in the document's window hold weak ones, so a document that is gone is known.
struct Document {
    std::uint64_t page_id = 0;
    std::uint64_t frame_id = 0;
    std::uint64_t serial = 0;  // unique in this process, changes with every new document
    std::string origin;        // the document's own origin, read where page script cannot reach
    JSCContext* context = nullptr;              // the main world's, one reference
    JSCValue* deliver = nullptr;                // the script's event trampoline, one reference
    std::map<std::uint64_t, Handler> handlers;  // by handler id
    std::map<std::uint64_t, std::uint64_t> handler_of_event;  // event id -> handler id
    std::uint64_t next_handler = 1;

    Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    ~Document();
    void drop_handlers();
};

// The frame's current document, or nothing.
std::shared_ptr<Document> current_document(std::uint64_t frame_id);
// Whether the document is still the one its frame shows.
bool is_current(const Document& document);
// The frame's address now, without its fragment; empty when the frame is gone.
std::string frame_url(std::uint64_t frame_id);
WebKitWebPage* page_of(std::uint64_t page_id);

// Defines the bridge in the document's window (page script has not run there yet).
bool install_bridge_api(const std::shared_ptr<Document>& document);
// The document is going: its calls in flight are answered with an error, never later.
void end_calls_of(const Document& document);
// A shell message for one listener; replies whether its document is still there.
void deliver_event(WebKitUserMessage* message);

}  // namespace velquin::shell::extension
