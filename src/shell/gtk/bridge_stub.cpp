// Stand-in until the command bridge is built: no transport, no events.
#include "shell/gtk/bridge.h"
#include "shell/shell.h"

namespace velquin::shell {

// Holds nothing; attach and detach below ignore it.
struct BridgeState {};

std::shared_ptr<BridgeState> install_bridge(WebKitWebContext*, AppState&) {
    return std::make_shared<BridgeState>();
}

void attach_bridge(BridgeState&, WebKitWebView*, const std::string&) {}

void detach_bridge(BridgeState&, WebKitWebView*) {}

// Always fails, so no event reaches any page.
Result<void> AppHandle::emit(std::string_view, Json) const {
    return make_error("bridge not built");
}

// Without a channel the answer is dropped silently; reject wraps the error text as a JSON string.
void Responder::resolve(Json value) const {
    if (channel_) channel_->answer(true, std::move(value));
}

void Responder::reject(std::string error) const {
    if (channel_) channel_->answer(false, Json(std::move(error)));
}

}  // namespace velquin::shell
