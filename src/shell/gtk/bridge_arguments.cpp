#include "shell/gtk/bridge_arguments.h"

#include <simdjson.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "shell/gtk/bridge_protocol.h"

namespace velquin::shell {
namespace {

// Deeper JSON is refused, so that nothing recursive meets it later.
constexpr int kMaxDepth = 256;
constexpr const char* kTooDeep = "invalid bridge message: the arguments nest too deeply";
constexpr const char* kNotJson = "invalid bridge message: the arguments are not JSON";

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

// The careful reader, for what the fast one refuses: it settles every answer to odd input
// (a text cut short at a NUL, a byte order mark, integers past 64 bits read as doubles) and
// which error bad input gets, so that both are as they always were.
Result<Json> read_slowly(std::string_view text) {
    if (too_deep(text)) return make_error(kTooDeep);
    Json args = Json::parse(text.begin(), text.end(), nullptr, false);
    if (args.is_discarded()) return make_error(kNotJson);
    return args;
}

// The fast reader's value as the careful one builds it. It cannot tell "-0" from "0", which
// the careful one reads as signed; `zero` says whether an integer zero was met.
struct Builder {
    bool zero = false;
    bool deep = false;

    Json too_deep_here() {
        deep = true;
        return Json();
    }

    Json build(simdjson::dom::element element, int depth) {
        using Type = simdjson::dom::element_type;
        switch (element.type()) {
            case Type::ARRAY: {
                if (depth >= kMaxDepth) return too_deep_here();
                Json out = Json::array();
                auto& items = out.get_ref<Json::array_t&>();
                simdjson::dom::array array = element.get_array().value_unsafe();
                items.reserve(array.size());
                for (simdjson::dom::element item : array) items.push_back(build(item, depth + 1));
                return out;
            }
            case Type::OBJECT: {
                if (depth >= kMaxDepth) return too_deep_here();
                Json out = Json::object();
                simdjson::dom::object object = element.get_object().value_unsafe();
                for (simdjson::dom::key_value_pair field : object) {
                    out[std::string(field.key)] = build(field.value, depth + 1);
                }
                return out;
            }
            case Type::INT64: {
                std::int64_t value = element.get_int64().value_unsafe();
                if (value < 0) return value;
                zero = zero || value == 0;
                return static_cast<std::uint64_t>(value);
            }
            case Type::UINT64:
                return element.get_uint64().value_unsafe();
            case Type::DOUBLE:
                return element.get_double().value_unsafe();
            case Type::STRING:
                return std::string(element.get_string().value_unsafe());
            case Type::BOOL:
                return element.get_bool().value_unsafe();
            case Type::NULL_VALUE:
                return nullptr;
        }
        return nullptr;
    }
};

// Whether the text may hold the integer -0 (strings may give a false alarm).
bool may_hold_negative_zero(std::string_view text) {
    for (auto at = text.find("-0"); at != std::string_view::npos; at = text.find("-0", at + 2)) {
        char next = at + 2 < text.size() ? text[at + 2] : ' ';
        if (next != '.' && next != 'e' && next != 'E') return true;
    }
    return false;
}

// Empty when the careful reader must answer. Small arguments reuse one parser per thread; a
// large one gets its own, and its memory goes with it.
std::optional<Json> read_fast(std::string_view text, std::size_t slack) {
    // One more than the bound: the parser counts a scalar in the deepest container as a level
    // of its own. The builder holds the bound itself.
    constexpr std::size_t kParserDepth = kMaxDepth + 1;
    thread_local simdjson::dom::parser reused;
    std::optional<simdjson::dom::parser> own;
    simdjson::dom::parser& parser = text.size() > protocol::kInlinePayload ? own.emplace() : reused;
    if (parser.max_depth() != kParserDepth || parser.capacity() < text.size()) {
        if (parser.allocate(text.size(), kParserDepth) != simdjson::SUCCESS) return std::nullopt;
    }
    simdjson::dom::element root;
    bool padded = slack >= simdjson::SIMDJSON_PADDING;
    if (parser.parse(text.data(), text.size(), !padded).get(root) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    Builder builder;
    Json args = builder.build(root, 0);
    if (builder.deep || (builder.zero && may_hold_negative_zero(text))) return std::nullopt;
    return args;
}

}  // namespace

Result<Json> read_arguments(std::string_view bytes, bool raw, std::size_t slack) {
    if (raw) return Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    if (bytes.empty()) return Json();
    if (auto args = read_fast(bytes, slack)) return std::move(*args);
    return read_slowly(bytes);
}

}  // namespace velquin::shell
