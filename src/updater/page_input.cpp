/*
 * Checks a page-supplied version and download address before they reach file names, command lines
 * or the download tool. The answer is a user-facing message on the first fault.
 */
#include "updater/page_input.h"

namespace velquin::updater {

Result<void> check_version_text(std::string_view version) {
    // An empty version passes, since there is no character to refuse. For example, "1.2.0-beta+3"
    // passes, while "1.2 0" fails at the space.
    for (const char c : version) {
        const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                             (c >= 'A' && c <= 'Z') || c == '.' || c == '-' || c == '_' || c == '+';
        if (!allowed) return make_error("版本号含有不允许的字符");
    }
    return {};
}

Result<void> check_download_url(std::string_view url) {
    // The download tool would expand brackets and braces into several addresses.
    const bool globbed = url.find_first_of("[]{}") != std::string_view::npos;
    if (!globbed && (url.starts_with("http://") || url.starts_with("https://"))) return {};
    return make_error("下载地址必须以 http:// 或 https:// 开头");
}

}  // namespace velquin::updater
