#pragma once
// Where a page's request for a new window goes: web links to the default browser, nothing
// else anywhere (the shell opens no second web view for a page).
#include <string_view>

namespace velquin::shell {

bool opens_in_default_browser(std::string_view uri);

}  // namespace velquin::shell
