// Loaded by every web process of the shell's web context. At each new document of a frame it
// reads the document's origin in a script world of its own, which page script can neither
// reach nor change, and defines the bridge in the document's window before page script runs.
#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "shell/gtk/bridge_protocol.h"
#include "shell/gtk/web_extension/documents.h"

namespace velquin::shell::extension {
namespace {

struct Frame {
    WebKitFrame* frame = nullptr;  // not owned: the entry goes when the frame does
    std::shared_ptr<Document> document;
};

WebKitScriptWorld* g_own_world = nullptr;
// Never destroyed: the web process ends with the engine already torn down, and nothing here
// may touch it then.
std::map<std::uint64_t, Frame>& g_frames = *new std::map<std::uint64_t, Frame>;
WebKitWebExtension* g_extension = nullptr;
std::uint64_t g_next_serial = 0;

gpointer as_pointer(std::uint64_t id) {
    return reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(id));
}

std::uint64_t as_id(gpointer data) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(data));
}

// "null" for an opaque origin (a sandboxed frame, a data: document).
std::string own_origin(WebKitFrame* frame) {
    JSCContext* own = webkit_frame_get_js_context_for_script_world(frame, g_own_world);
    if (!own) return "null";
    JSCValue* value = jsc_context_evaluate(own, "origin", -1);
    std::string origin = "null";
    if (value && jsc_value_is_string(value)) {
        gchar* text = jsc_value_to_string(value);
        origin = text;
        g_free(text);
    }
    if (value) g_object_unref(value);
    jsc_context_clear_exception(own);
    g_object_unref(own);
    return origin;
}

void end_document(Frame& entry) {
    if (!entry.document) return;
    end_calls_of(*entry.document);
    entry.document.reset();
}

void on_frame_gone(gpointer id, GObject*) {
    auto it = g_frames.find(as_id(id));
    if (it == g_frames.end()) return;
    end_document(it->second);
    g_frames.erase(it);
}

void on_window_cleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    std::uint64_t frame_id = webkit_frame_get_id(frame);
    Frame& entry = g_frames[frame_id];
    if (!entry.frame) {
        entry.frame = frame;
        g_object_weak_ref(G_OBJECT(frame), on_frame_gone, as_pointer(frame_id));
    }
    JSCContext* context = webkit_frame_get_js_context(frame);
    std::string origin = own_origin(frame);
    std::uint64_t serial = ++g_next_serial;

    if (entry.document && entry.document->context == context) {
        // The frame's first, empty document hands its window on to a document of the same
        // origin: the bridge there stays, the document it speaks for is the new one.
        end_calls_of(*entry.document);
        entry.document->drop_handlers();
        entry.document->serial = serial;
        entry.document->origin = std::move(origin);
        g_object_unref(context);
        return;
    }
    end_document(entry);
    auto document = std::make_shared<Document>();
    document->page_id = webkit_web_page_get_id(page);
    document->frame_id = frame_id;
    document->serial = serial;
    document->origin = std::move(origin);
    document->context = context;
    if (install_bridge_api(document)) entry.document = std::move(document);
}

gboolean on_page_message(WebKitWebPage*, WebKitUserMessage* message, gpointer) {
    const char* name = webkit_user_message_get_name(message);
    if (!name || std::strcmp(name, protocol::kEventMessage) != 0) return FALSE;
    deliver_event(message);
    return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "user-message-received", G_CALLBACK(on_page_message), nullptr);
}

}  // namespace

Document::~Document() {
    drop_handlers();
    if (deliver) g_object_unref(deliver);
    if (context) g_object_unref(context);
}

void Document::drop_handlers() {
    for (auto& [id, handler] : handlers) g_object_unref(handler.fn);
    handlers.clear();
    handler_of_event.clear();
}

std::shared_ptr<Document> current_document(std::uint64_t frame_id) {
    auto it = g_frames.find(frame_id);
    return it == g_frames.end() ? nullptr : it->second.document;
}

bool is_current(const Document& document) {
    auto it = g_frames.find(document.frame_id);
    return it != g_frames.end() && it->second.document.get() == &document;
}

std::string frame_url(std::uint64_t frame_id) {
    auto it = g_frames.find(frame_id);
    if (it == g_frames.end()) return {};
    const char* uri = webkit_frame_get_uri(it->second.frame);
    std::string url = uri ? uri : "";
    if (auto hash = url.find('#'); hash != std::string::npos) url.resize(hash);
    return url;
}

WebKitWebPage* page_of(std::uint64_t page_id) {
    return webkit_web_extension_get_page(g_extension, page_id);
}

}  // namespace velquin::shell::extension

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    using namespace velquin::shell::extension;
    // Serials differ between web processes of one view, too.
    g_next_serial = std::uint64_t{g_random_int()} << 24;
    g_extension = extension;
    g_own_world = webkit_script_world_new();
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(on_window_cleared), nullptr);
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
