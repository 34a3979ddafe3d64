#include "commands/link_core.h"
#include "common/text.h"

namespace velquin::commands {

Result<void> open_url_with(const std::string& url, const LaunchUrl& launch) {
    const std::string link(text::trim(url));
    if (!link.starts_with("http://") && !link.starts_with("https://")) {
        return make_error("仅支持 http(s) 链接");
    }
    if (link.find_first_of("\"\n\r") != std::string::npos) return make_error("链接不合法");
    if (auto launched = launch(link); !launched) {
        return make_error("无法打开浏览器：" + launched.error());
    }
    return {};
}

}  // namespace velquin::commands
