#include "shell/args.h"

#include <string>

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

}  // namespace velquin::shell
