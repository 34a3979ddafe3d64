#pragma once
// The page bridge on WebView2: calls arrive as web messages, judged by the address the engine
// reports for the sending document (never by anything in the message), and are answered, as
// events are delivered, only to the document that asked or listened. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/pending_calls.h"
#include "shell/shell.h"

namespace velquin::shell {

class AppState;

namespace win32 {

class WebViewHost;

class Bridge : public std::enable_shared_from_this<Bridge> {
  public:
    explicit Bridge(AppState& app) : app_(app) {}

    // A web message from the frame's document (kTopFrame: the top one) at `source`.
    void receive(WebViewHost& view, std::uint64_t frame, const std::string& source,
                 const std::string& json);
    // The frame's document went (it navigated, or the frame is gone): its calls are never
    // answered into the next document, and its listeners are dropped.
    void document_gone(const WebViewHost& view, std::uint64_t frame);
    // The view is going away.
    void detach(const WebViewHost& view);
    // To every listener of the event; only in the window `target` when given.
    void emit(std::string_view event, const Json& payload, const std::string* target);

  private:
    // Where a call came from, and where its answer goes.
    struct Caller {
        std::weak_ptr<WebViewHost> view;
        const WebViewHost* key = nullptr;
        std::uint64_t frame = 0;
        std::uint64_t document = 0;  // the host's count for the frame, when the call came
        std::string mark;            // the document's own mark, which its answers carry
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
    static bool still_there(const Caller& caller);

    AppState& app_;
    PendingCalls<Pending> pending_;
    std::vector<Listener> listeners_;
    std::uint64_t next_event_id_ = 1;
};

}  // namespace win32
}  // namespace velquin::shell
