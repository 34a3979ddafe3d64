#include "shell/label_pattern.h"

#include <cstddef>

namespace velquin::shell {

bool label_matches(std::string_view pattern, std::string_view label) {
    // Backtracking to the last `*` only: linear enough for labels.
    std::size_t p = 0, l = 0, star = std::string_view::npos, resume = 0;
    while (l < label.size()) {
        // `*` first: a `*` in the label at the same place must not turn it into a literal.
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = l;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == label[l])) {
            ++p;
            ++l;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            l = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace velquin::shell
