#pragma once
// What the event built-ins read from a call, and what a listener is sent, on every host.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "shell/shell.h"

namespace velquin::shell {

bool valid_event_name(std::string_view name);

// The call's `event`, which must be a valid event name.
Result<std::string> read_event_name(const PageCall& call);

// The call's `handler`: the page's own id for its function, a safe JavaScript integer.
Result<std::uint64_t> read_handler_id(const PageCall& call);

// What emit (or emit_to, with its `target` window) asks for.
struct EmitRequest {
    std::optional<std::string> target;
    std::string event;
    Json payload;
};
Result<EmitRequest> read_emit(const PageCall& call, bool to_target);

// The message a listener's handler is called with.
Json event_message(std::string_view event, std::uint64_t event_id, const Json& payload);

}  // namespace velquin::shell
