#include "shell/args.h"

#include <string>
#include <vector>

namespace velquin::shell {
namespace {

Error invalid(const PageCall& call, std::string_view key, const std::string& detail) {
    return make_error("invalid args `" + std::string(key) + "` for command `" + call.command +
                      "`: " + detail);
}

Error missing(const PageCall& call, std::string_view key) {
    return invalid(call, key,
                   "command " + call.command + " missing required key " + std::string(key));
}

Error bytes_payload(const PageCall& call, std::string_view key) {
    return invalid(call, key,
                   "command " + call.command + " expected a value for key " + std::string(key) +
                       " but the IPC call used a bytes payload");
}

// What a value is, for the reader's mismatch texts; never the content of strings or containers.
std::string describe(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "integer `" + value.dump() + "`";
        case Json::value_t::number_float:
            return "floating point `" + value.dump() + "`";
        case Json::value_t::string:
            return "string";
        case Json::value_t::array:
            return "sequence";
        case Json::value_t::object:
            return "map";
        default:
            return "bytes";
    }
}

Error wrong_type(const PageCall& call, std::string_view key, const Json& value,
                 std::string_view expected) {
    return invalid(call, key,
                   "invalid type: " + describe(value) + ", expected " + std::string(expected));
}

const Json* find_key(const PageCall& call, std::string_view key) {
    auto it = call.args.find(key);
    return it == call.args.end() ? nullptr : &*it;
}

}  // namespace

Result<std::string> read_text(const PageCall& call, std::string_view key) {
    if (call.args.is_binary()) return bytes_payload(call, key);
    if (!call.args.is_object()) return missing(call, key);
    const Json* value = find_key(call, key);
    if (!value) return missing(call, key);
    if (!value->is_string()) return wrong_type(call, key, *value, "a string");
    return value->get<std::string>();
}

Result<std::optional<std::string>> read_optional_text(const PageCall& call, std::string_view key) {
    if (!call.args.is_object()) return std::optional<std::string>();
    const Json* value = find_key(call, key);
    if (!value || value->is_null()) return std::optional<std::string>();
    if (!value->is_string()) return wrong_type(call, key, *value, "a string or null");
    return std::optional<std::string>(value->get<std::string>());
}

Result<std::uint64_t> read_u64(const PageCall& call, std::string_view key) {
    if (call.args.is_binary()) return bytes_payload(call, key);
    if (!call.args.is_object()) return missing(call, key);
    const Json* value = find_key(call, key);
    if (!value) return missing(call, key);
    if (value->is_number_unsigned()) return value->get<std::uint64_t>();
    if (value->is_number_integer()) {
        if (value->get<std::int64_t>() >= 0)
            return static_cast<std::uint64_t>(value->get<std::int64_t>());
        return invalid(call, key,
                       "invalid value: " + describe(*value) + ", expected an unsigned integer");
    }
    return wrong_type(call, key, *value, "an unsigned 64-bit integer");
}

Result<double> read_number(const PageCall& call, std::string_view key) {
    if (call.args.is_binary()) return bytes_payload(call, key);
    if (!call.args.is_object()) return missing(call, key);
    const Json* value = find_key(call, key);
    if (!value) return missing(call, key);
    if (!value->is_number()) return wrong_type(call, key, *value, "a number");
    return value->get<double>();
}

Result<std::vector<std::string>> read_text_list(const PageCall& call, std::string_view key) {
    if (call.args.is_binary()) return bytes_payload(call, key);
    if (!call.args.is_object()) return missing(call, key);
    const Json* value = find_key(call, key);
    if (!value) return missing(call, key);
    if (!value->is_array()) return wrong_type(call, key, *value, "a sequence of strings");
    std::vector<std::string> out;
    for (const Json& item : *value) {
        if (!item.is_string()) return wrong_type(call, key, item, "a string");
        out.push_back(item.get<std::string>());
    }
    return out;
}

namespace {

bool holds_nul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

Error nul_in_path(const PageCall& call, std::string_view key) {
    return invalid(call, key, "a path cannot hold a NUL byte");
}

}  // namespace

Result<std::string> read_path(const PageCall& call, std::string_view key) {
    auto text = read_text(call, key);
    if (text && holds_nul(*text)) return nul_in_path(call, key);
    return text;
}

Result<std::optional<std::string>> read_optional_path(const PageCall& call, std::string_view key) {
    auto text = read_optional_text(call, key);
    if (text && *text && holds_nul(**text)) return nul_in_path(call, key);
    return text;
}

Result<std::vector<std::string>> read_path_list(const PageCall& call, std::string_view key) {
    auto list = read_text_list(call, key);
    if (!list) return list;
    for (const std::string& item : *list) {
        if (holds_nul(item)) return nul_in_path(call, key);
    }
    return list;
}

}  // namespace velquin::shell
