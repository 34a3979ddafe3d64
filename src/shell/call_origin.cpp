/*
 * Rebuilds an origin from a parsed URL's scheme, host and optional port, and accepts a call only
 * when that text equals the engine-reported origin exactly. An accepted call is marked local when
 * its origin is the shell's page host.
 */
#include "shell/call_origin.h"

#include "config/url_pattern.h"

namespace velquin::shell {

std::optional<std::string> origin_of(std::string_view url) {
    auto parts = config::parse_url(url);
    if (!parts || parts->hostname.empty()) return std::nullopt;
    std::string origin = parts->protocol + "://" + parts->hostname;
    if (!parts->port.empty()) origin += ":" + parts->port;
    return origin;
}

std::optional<CallOrigin> call_origin(const char* origin, const char* url,
                                      std::string_view page_host_origin) {
    if (!origin || !url) return std::nullopt;
    std::string_view own(origin);
    if (own.empty() || own == "null") return std::nullopt;
    // The address carries the path; its origin must be the document's own.
    if (origin_of(url) != std::optional<std::string>(std::string(own))) return std::nullopt;
    CallOrigin call;
    call.local = own == page_host_origin;
    call.url = url;
    return call;
}

}  // namespace velquin::shell
