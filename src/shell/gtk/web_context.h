#pragma once
// The one web context of the application: a persistent profile and the page host.
#include <string_view>

typedef struct _WebKitWebContext WebKitWebContext;

namespace velquin::config {
class BuiltInPages;
}

namespace velquin::shell {

// Profile under the user's data and cache folders, in a folder named by the identifier,
// kept between runs.
WebKitWebContext* create_web_context(std::string_view identifier,
                                     const config::BuiltInPages* pages);

}  // namespace velquin::shell
