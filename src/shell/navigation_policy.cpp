/*
 * Only parsed http or https addresses with a non-empty host go to the default browser.
 */
#include "shell/navigation_policy.h"

#include "config/url_pattern.h"

namespace velquin::shell {

bool opens_in_default_browser(std::string_view uri) {
    auto parts = config::parse_url(uri);
    return parts && !parts->hostname.empty() &&
           (parts->protocol == "http" || parts->protocol == "https");
}

}  // namespace velquin::shell
