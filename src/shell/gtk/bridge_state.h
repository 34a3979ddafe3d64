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

#include "shell/shell.h"

namespace velquin::shell {

class AppState;

struct Listener {
    std::uint64_t event_id = 0;
    std::string event;
    std::uint64_t handler = 0;  // the page's own handler id
    std::string origin;         // of the frame that registered it
};

// A page's request for one of the shell's app events (register_listener).
struct AppEventRequest {
    std::string event;
    std::string origin;  // of the frame that asked
};

struct BridgeView {
    std::string label;
    std::vector<Listener> listeners;
    std::vector<AppEventRequest> app_events;
    std::uint64_t next_event_id = 1;
    gulong load_handler = 0;
};

struct PendingCall {
    WebKitWebView* view = nullptr;
    WebKitURISchemeRequest* request = nullptr;  // one reference held
    std::string allow_origin;                   // the CORS answer for the caller
};

// Who is calling a built-in command, as the transport established it.
struct Caller {
    WebKitWebView* view = nullptr;
    std::string origin;
};

struct BridgeState : std::enable_shared_from_this<BridgeState> {
    AppState* app = nullptr;
    std::map<WebKitWebView*, BridgeView> views;
    std::map<std::uint64_t, PendingCall> pending;
    std::uint64_t next_call = 1;

    // Answers the pending call, once; later answers for the id are dropped.
    void finish(std::uint64_t id, bool ok, const Json& value);
};

// A granted built-in command (name with "plugin:"); answers through `respond`.
void run_built_in(BridgeState& bridge, const Caller& caller, const std::string& command,
                  const Json& args, const Responder& respond);

// The event built-ins.
void event_listen(BridgeState& bridge, const Caller& caller, const PageCall& call);
void event_unlisten(BridgeState& bridge, const Caller& caller, const PageCall& call);
void event_emit(BridgeState& bridge, const PageCall& call, bool to_target);

bool valid_event_name(std::string_view name);

// The origin of the document the view's main frame shows; empty when it has none.
std::string main_frame_origin(WebKitWebView* view);

// To every listener of the event whose registering origin is the main frame's current one;
// only the window `target` when given.
void deliver_event(BridgeState& bridge, std::string_view event, const Json& payload,
                   const std::string* target);

}  // namespace velquin::shell
