/*
 * Reads and checks the arguments the event built-ins share. An event name must be non-empty and
 * hold only letters, digits, '-', '/', ':' and '_'. A handler id may be no larger than 2^53 − 1.
 * read_emit builds an EmitRequest from these.
 */
#include "shell/event_args.h"

#include <algorithm>

#include "shell/args.h"

namespace velquin::shell {
namespace {

// Handler ids travel as JavaScript numbers.
constexpr std::uint64_t kMaxSafeInteger = (1ull << 53) - 1;

}  // namespace

bool valid_event_name(std::string_view name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '/' || c == ':' || c == '_';
    });
}

Result<std::string> read_event_name(const PageCall& call) {
    auto event = read_text(call, "event");
    if (!event) return event;
    if (!valid_event_name(*event)) {
        return make_error("invalid args `event` for command `" + call.command +
                          "`: event names may hold only letters, digits, '-', '/', ':' and '_'");
    }
    return event;
}

Result<std::uint64_t> read_handler_id(const PageCall& call) {
    auto handler = read_u64(call, "handler");
    if (!handler) return handler;
    // For example, 9007199254740991 passes and 9007199254740992 fails: above that limit a
    // JavaScript number can no longer tell neighbouring integers apart.
    if (*handler > kMaxSafeInteger) {
        return make_error("invalid args `handler` for command `" + call.command +
                          "`: the handler id is not a safe integer");
    }
    return handler;
}

Result<EmitRequest> read_emit(const PageCall& call, bool to_target) {
    EmitRequest request;
    // For emit_to the target is read first, so a missing target is reported before a bad event
    // name.
    if (to_target) {
        auto label = read_text(call, "target");
        if (!label) return std::move(label).take_error();
        request.target = std::move(*label);
    }
    auto event = read_event_name(call);
    if (!event) return std::move(event).take_error();
    request.event = std::move(*event);
    // A missing payload is sent as null.
    request.payload = arg_or_null(call, "payload");
    return request;
}

Json event_message(std::string_view event, std::uint64_t event_id, const Json& payload) {
    return {{"event", event}, {"id", event_id}, {"payload", payload}};
}

}  // namespace velquin::shell
