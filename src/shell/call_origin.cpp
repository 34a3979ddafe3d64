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

std::optional<CallOrigin> call_origin(const char* origin_header, const char* referer,
                                      std::string_view page_host_origin) {
    if (!origin_header || !referer) return std::nullopt;
    std::string_view origin(origin_header);
    if (origin.empty() || origin == "null") return std::nullopt;
    // The Referer carries the path; its origin must be the one the engine vouches for.
    if (origin_of(referer) != std::optional<std::string>(std::string(origin))) {
        return std::nullopt;
    }
    CallOrigin call;
    call.local = origin == page_host_origin;
    call.url = referer;
    return call;
}

}  // namespace velquin::shell
