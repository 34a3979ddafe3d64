#pragma once
// The page bridge on WebView2: calls arrive as web messages, judged by the address the engine
// reports for the sending document (never by anything in the message), and are answered, as
// events are delivered, only to the document that asked or listened. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/builtin_host.h"
#include "shell/builtin_state.h"
#include "shell/pending_calls.h"
#include "shell/shell.h"

namespace velquin::shell {

class AppState;

namespace win32 {

class WebViewHost;

class Bridge : public std::enable_shared_from_this<Bridge> {
  public:
    explicit Bridge(AppState& app);

    // A web message from the frame's document (kTopFrame: the top one) at `source`.
    void receive(WebViewHost& view, std::uint64_t frame, const std::string& source,
                 const std::string& json);
    // The frame's document is gone (a new one started loading there, or the frame went), with
    // its calls and listeners.
    void document_gone(const WebViewHost& view, std::uint64_t frame);
    // The view is going away.
    void detach(const WebViewHost& view);
    // To every listener of the event; only in the window `target` when given.
    void emit(std::string_view event, const Json& payload, const std::string* target);
    // A new window: it shows the application menu, when a page has set one.
    void window_opened(const std::string& label);

    // For the built-in groups: the top document the view shows now; resources belong to it.
    bool shows(const ResourceOwner& owner) const;
    std::string shown_origin(const void* view) const;
    // To the listeners of the owner's origin in its document, while that is shown.
    void deliver(const ResourceOwner& owner, std::string_view event, const Json& payload);

  private:
    // Where a call came from, and where its answer goes.
    struct Caller {
        std::weak_ptr<WebViewHost> view;
        const WebViewHost* key = nullptr;
        std::uint64_t frame = 0;
        std::string mark;  // the document's own mark, which its answers carry
        std::string origin;
    };
    struct Pending {
        Caller caller;
        Json id;  // the page's id for the call
    };
    struct Listener {
        Caller caller;
        std::uint64_t event_id = 0;
        std::string event;
        std::uint64_t handler = 0;
    };

    void answer(const Caller& caller, const Json& id, bool ok, const Json& value);
    void finish(std::uint64_t call, bool ok, const Json& value);
    void run_built_in(const Caller& caller, PageCall& call);
    void listen(const Caller& caller, const PageCall& call);
    void unlisten(const Caller& caller, const PageCall& call);
    void emit_from(const PageCall& call, bool to_target);
    bool still_there(const Caller& caller) const;
    void send_event(const Listener& listener, std::string_view event, const Json& payload);
    // The view's top document has gone: what its pages made goes with it.
    void top_document_gone(const WebViewHost* view);
    // The documents of the frame other than the one marked `keep` (all, when null) are gone.
    void forget(const WebViewHost* view, std::uint64_t frame, const std::string* keep);

    AppState& app_;
    PendingCalls<Pending> pending_;
    std::vector<Listener> listeners_;
    std::uint64_t next_event_id_ = 1;
    // The document each frame shows now, by the mark its latest message carried: a frame shows
    // one document at a time, so a new mark means the one before has gone.
    std::map<std::pair<const WebViewHost*, std::uint64_t>, std::string> shown_;
    // Each view's top document, by serial: a new one replaces the one before.
    std::map<const WebViewHost*, std::uint64_t> top_;
    // The built-in groups: their native steps, and their state (which goes first).
    std::unique_ptr<BuiltinHost> builtin_host_;
    std::shared_ptr<BuiltinState> builtins_;
};

}  // namespace win32
}  // namespace velquin::shell
