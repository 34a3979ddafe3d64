#pragma once
// The bridge's state, shared by its transport, its events and its built-in commands. Touched
// on the main thread only.
#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/builtin_state.h"
#include "shell/pending_calls.h"
#include "shell/shell.h"

namespace velquin::shell {

class AppState;

struct Listener {
    std::uint64_t event_id = 0;
    std::string event;
    std::uint64_t handler = 0;  // the page's own handler id
    std::string origin;         // of the frame that registered it
    std::uint64_t frame = 0;    // the registering frame and its document: events go there only
    std::uint64_t document = 0;
};

struct BridgeView {
    std::string label;
    std::vector<Listener> listeners;
    std::uint64_t next_event_id = 1;
    gulong load_handler = 0;
    std::uint64_t document = 0;  // changes whenever a new document commits in the main frame
    gulong message_handler = 0;
};

struct PendingCall {
    WebKitWebView* view = nullptr;
    WebKitUserMessage* message = nullptr;  // one reference held; answered by its reply
};

// Who is calling a built-in command, as the transport established it.
struct Caller {
    WebKitWebView* view = nullptr;
    std::string origin;
    std::uint64_t frame = 0;     // the engine's id of the calling frame
    std::uint64_t document = 0;  // the calling document of that frame
};

struct BridgeState : std::enable_shared_from_this<BridgeState> {
    AppState* app = nullptr;
    std::map<WebKitWebView*, BridgeView> views;
    PendingCalls<PendingCall> pending;
    std::string extension_dir;  // the web-process extension's folder
    // The built-in groups: their native steps, and their state (which goes first).
    std::unique_ptr<BuiltinHost> builtin_host;
    std::shared_ptr<BuiltinState> builtins;

    // Answers the pending call, once; later answers for the id are dropped.
    void finish(std::uint64_t id, bool ok, const Json& value);
};

// A granted built-in command (name with "plugin:"); answers through `call.respond`.
void run_built_in(BridgeState& bridge, const Caller& caller, PageCall& call);

// The event built-ins.
void event_listen(BridgeState& bridge, const Caller& caller, const PageCall& call);
void event_unlisten(BridgeState& bridge, const Caller& caller, const PageCall& call);
void event_emit(BridgeState& bridge, const PageCall& call, bool to_target);

// The origin of the document the view's main frame shows; empty when it has none.
std::string main_frame_origin(WebKitWebView* view);

// To every listener of the event, in the frame document that registered it while that
// document is shown; only the window `target` when given.
void deliver_event(BridgeState& bridge, std::string_view event, const Json& payload,
                   const std::string* target);

}  // namespace velquin::shell
