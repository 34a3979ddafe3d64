#pragma once
// Path texts by the rules of one platform (POSIX, or Windows with drives, UNC shares and both
// separators), as the page's path commands apply them. Texts only: nothing touches the disk.
#include <string>
#include <string_view>
#include <vector>

#include "platform/path_style.h"

namespace velquin::shell::paths {

using platform::PathStyle;

// The last part, trailing separators ignored; `ext` is cut off when the part ends with it.
std::string basename(PathStyle style, std::string_view path, std::string_view ext = {});
// Everything before the last part; "." when there is nothing, the root when only it is left.
std::string dirname(PathStyle style, std::string_view path);
// From the last '.' of the last part; empty when it has none or only leads with it.
std::string extname(PathStyle style, std::string_view path);
bool is_absolute(PathStyle style, std::string_view path);
// "." and ".." parts resolved, separators folded; "." for an empty result.
std::string normalize(PathStyle style, std::string_view path);
// The non-empty parts joined by the separator, normalised.
std::string join(PathStyle style, const std::vector<std::string>& parts);
// Absolute: the parts from the right until one is absolute, on top of `cwd`; no trailing
// separator but the root's.
std::string resolve(PathStyle style, const std::vector<std::string>& parts, std::string_view cwd);

}  // namespace velquin::shell::paths
