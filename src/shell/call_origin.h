#pragma once
// Where a bridge call comes from, judged only from what the browser engine attached to the
// request: its Origin header and the Referer that must agree with it.
#include <optional>
#include <string>
#include <string_view>

#include "shell/acl.h"

namespace velquin::shell {

// "scheme://host[:port]" as browsers serialise an origin; nothing for a URL without a host.
std::optional<std::string> origin_of(std::string_view url);

// Nothing when the Origin header is missing or "null", or the Referer is missing or names
// another origin: such a call is refused. `page_host_origin` is the shell's own page host.
std::optional<CallOrigin> call_origin(const char* origin_header, const char* referer,
                                      std::string_view page_host_origin);

}  // namespace velquin::shell
