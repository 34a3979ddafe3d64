#pragma once
// The page host's lookup order for a request path of the shell's own host.
#include <string>
#include <string_view>
#include <vector>

namespace velquin::config {

// Percent-decodes %XX escapes (others stay as written); bytes that are not UTF-8 become U+FFFD.
std::string percent_decode_lossy(std::string_view text);

// The keys to try, first found wins: the path, path + ".html", path + "/index.html",
// "/index.html".
std::vector<std::string> page_candidates(std::string_view request_path);

}  // namespace velquin::config
