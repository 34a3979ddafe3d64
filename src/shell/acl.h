#pragma once
// The grant check run for every page command call before any handler.
#include <string>
#include <string_view>

#include "common/result.h"
#include "config/permissions.h"

namespace velquin::shell {

// Where a call comes from, as the browser engine reports it (never as page script says).
struct CallOrigin {
    bool local = false;  // a page of the shell's own page host
    std::string url;     // the calling frame's full URL (for Remote calls)
};

// Allowed, or refused with "Command {} not allowed by ACL".
Result<void> check_command(const config::Permissions& permissions, std::string_view command,
                           std::string_view window_label, std::string_view webview_label,
                           const CallOrigin& origin);

}  // namespace velquin::shell
