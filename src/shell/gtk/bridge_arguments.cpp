#include "shell/gtk/bridge_arguments.h"

#include <cstdint>
#include <vector>

namespace velquin::shell {
namespace {

// Deeper JSON is refused before parsing, so nothing recursive meets it later.
constexpr int kMaxDepth = 256;

bool too_deep(std::string_view text) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

Result<Json> read_arguments(std::string_view bytes, bool raw) {
    if (raw) return Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    if (bytes.empty()) return Json();
    if (too_deep(bytes)) return make_error("invalid bridge message: the arguments nest too deeply");
    Json args = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (args.is_discarded())
        return make_error("invalid bridge message: the arguments are not JSON");
    return args;
}

}  // namespace velquin::shell
