/*
 * Checks a page call's grant using the origin and address the engine reported, then sends the call
 * to the built-in groups or the application's handler.
 */
#include "shell/page_call_route.h"

#include <string>

#include "shell/acl.h"
#include "shell/call_origin.h"

namespace velquin::shell {

Result<void> check_page_call(const config::Permissions& permissions, std::string_view command,
                             std::string_view window_label, const char* origin, const char* url,
                             std::string_view page_host_origin,
                             std::optional<std::uint16_t> backend_port) {
    auto from = call_origin(origin, url, page_host_origin);
    // When call_origin yields nothing, the refusal reads the same as any ACL refusal.
    if (!from) return make_error("Command " + std::string(command) + " not allowed by ACL");
    return check_command(permissions, command, window_label, window_label, *from, backend_port);
}

void route_page_call(PageCall& call, const PageCommandHandler& handler,
                     const std::function<void(PageCall&)>& built_in) {
    if (call.command.starts_with("plugin:")) return built_in(call);
    // A missing handler and a handler returning false both get the not-found answer.
    if (!handler || !handler(call)) call.respond.reject("Command " + call.command + " not found");
}

}  // namespace velquin::shell
