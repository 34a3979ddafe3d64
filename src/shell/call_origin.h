#pragma once
// Where a bridge call comes from, judged only from what the browser engine says about the
// calling document: its own origin and its address, which must agree with it.
#include <optional>
#include <string>
#include <string_view>

#include "shell/acl.h"

namespace velquin::shell {

// "scheme://host[:port]" as browsers serialise an origin; nothing for a URL without a host.
std::optional<std::string> origin_of(std::string_view url);

// Nothing when the origin is missing or opaque ("null"), or the address is missing or names
// another origin (about:blank, srcdoc, blob: documents): such a call is refused.
// `page_host_origin` is the shell's own page host.
std::optional<CallOrigin> call_origin(const char* origin, const char* url,
                                      std::string_view page_host_origin);

}  // namespace velquin::shell
