/*
 * Reads typed values out of a page call's JSON arguments for command handlers and turns each
 * mismatch into an error text naming the key and command. Required readers share one lookup that
 * tells a bytes payload, a non-object payload and a missing key apart. Optional readers treat a
 * missing key, a non-object payload and an explicit null alike as absent. Path readers add a NUL
 * check on top of the text readers, and answer_with turns a handler's Result into the call's
 * resolve or reject.
 */
#include "shell/args.h"

#include <string>
#include <utility>
#include <vector>

namespace velquin::shell {
namespace {

Error missing(const PageCall& call, std::string_view key) {
    return invalid_arg(call, key,
                       "command " + call.command + " missing required key " + std::string(key));
}

Error bytes_payload(const PageCall& call, std::string_view key) {
    return invalid_arg(call, key,
                       "command " + call.command + " expected a value for key " + std::string(key) +
                           " but the IPC call used a bytes payload");
}

// What a value is, for the reader's mismatch texts; never the content of strings or containers.
std::string describe(const Json& value) {
    // Binary values and any other type fall to "bytes"; numbers and booleans show their value,
    // e.g. 3 gives "integer `3`", while strings and containers show only their kind.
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
    return invalid_arg(call, key,
                       "invalid type: " + describe(value) + ", expected " + std::string(expected));
}

const Json& null_json() {
    // A function-local static, so the reference that member_or_null hands out stays valid for the
    // rest of the program.
    static const Json null_value;
    return null_value;
}

const Json* find_key(const Json& object, std::string_view key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The value under a required key, or the error for a missing one.
Result<const Json*> required(const PageCall& call, std::string_view key) {
    // A bytes payload has no keys, so it gets its own text rather than "missing required key".
    if (call.args.is_binary()) return bytes_payload(call, key);
    if (!call.args.is_object()) return missing(call, key);
    const Json* value = find_key(call.args, key);
    if (!value) return missing(call, key);
    return value;
}

}  // namespace

// The key and command are set in backticks, and `detail` follows the colon as given.
Error invalid_arg(const PageCall& call, std::string_view key, const std::string& detail) {
    return make_error("invalid args `" + std::string(key) + "` for command `" + call.command +
                      "`: " + detail);
}

void answer_with(const PageCall& call, Result<Json> result) {
    if (result) {
        call.respond.resolve(std::move(*result));
    } else {
        call.respond.reject(result.error());
    }
}

const Json& member_or_null(const Json& object, std::string_view key) {
    // Returns a reference, not a copy: either into `object`, valid while it lives, or to the
    // shared null.
    if (!object.is_object()) return null_json();
    const Json* value = find_key(object, key);
    return value ? *value : null_json();
}

const Json& arg_or_null(const PageCall& call, std::string_view key) {
    return member_or_null(call.args, key);
}

Result<std::string> read_text(const PageCall& call, std::string_view key) {
    auto value = required(call, key);
    if (!value) return std::move(value).take_error();
    // A present key of another type gives e.g. "invalid type: integer `5`, expected a string".
    if (!(*value)->is_string()) return wrong_type(call, key, **value, "a string");
    return (*value)->get<std::string>();
}

Result<std::optional<std::string>> read_optional_text(const PageCall& call, std::string_view key) {
    const Json& value = arg_or_null(call, key);
    // A missing key and an explicit null both give an empty optional.
    if (value.is_null()) return std::optional<std::string>();
    if (!value.is_string()) return wrong_type(call, key, value, "a string or null");
    return std::optional<std::string>(value.get<std::string>());
}

Result<std::uint64_t> read_u64(const PageCall& call, std::string_view key) {
    auto found = required(call, key);
    if (!found) return std::move(found).take_error();
    const Json* value = *found;
    // Unsigned numbers pass as they are and signed ones only when non-negative, so -1 gives
    // "invalid value: integer `-1`, expected an unsigned integer", while 1.5 or a string gives the
    // invalid-type text.
    if (value->is_number_unsigned()) return value->get<std::uint64_t>();
    if (value->is_number_integer()) {
        if (value->get<std::int64_t>() >= 0)
            return static_cast<std::uint64_t>(value->get<std::int64_t>());
        return invalid_arg(call, key,
                           "invalid value: " + describe(*value) + ", expected an unsigned integer");
    }
    return wrong_type(call, key, *value, "an unsigned 64-bit integer");
}

Result<double> read_number(const PageCall& call, std::string_view key) {
    auto value = required(call, key);
    if (!value) return std::move(value).take_error();
    // Any integer or float is accepted and converted to double, so integers beyond double's exact
    // range lose precision.
    if (!(*value)->is_number()) return wrong_type(call, key, **value, "a number");
    return (*value)->get<double>();
}

Result<std::vector<std::string>> read_text_list(const PageCall& call, std::string_view key) {
    auto found = required(call, key);
    if (!found) return std::move(found).take_error();
    const Json* value = *found;
    if (!value->is_array()) return wrong_type(call, key, *value, "a sequence of strings");
    std::vector<std::string> out;
    // The first non-string item stops the read, and its error describes that item, not the whole
    // list.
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
    return invalid_arg(call, key, "a path cannot hold a NUL byte");
}

}  // namespace

Result<std::string> read_path(const PageCall& call, std::string_view key) {
    auto text = read_text(call, key);
    // A read error passes through unchanged; the NUL check runs only on a text that was actually
    // read.
    if (text && holds_nul(*text)) return nul_in_path(call, key);
    return text;
}

Result<std::optional<std::string>> read_optional_path(const PageCall& call, std::string_view key) {
    auto text = read_optional_text(call, key);
    // An absent text stays absent; only a present one is checked.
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

Result<std::optional<std::uint64_t>> read_optional_u64(const PageCall& call, std::string_view key) {
    // A missing key or null gives absent before read_u64 runs, so its missing-key error cannot
    // arise here; a non-object payload also counts as absent.
    if (arg_or_null(call, key).is_null()) return std::optional<std::uint64_t>();
    auto value = read_u64(call, key);
    if (!value) return std::move(value).take_error();
    return std::optional<std::uint64_t>(*value);
}

Result<bool> read_bool(const PageCall& call, std::string_view key) {
    auto value = required(call, key);
    if (!value) return std::move(value).take_error();
    if (!(*value)->is_boolean()) return wrong_type(call, key, **value, "a boolean");
    return (*value)->get<bool>();
}

Result<std::optional<bool>> read_optional_bool(const PageCall& call, std::string_view key) {
    const Json& value = arg_or_null(call, key);
    if (value.is_null()) return std::optional<bool>();
    if (!value.is_boolean()) return wrong_type(call, key, value, "a boolean or null");
    return std::optional<bool>(value.get<bool>());
}

Result<std::vector<std::uint8_t>> read_bytes(const PageCall& call, std::string_view key,
                                             std::size_t max) {
    const Json* value = &call.args;
    // A bytes payload is taken as the whole value and the key is not looked up; otherwise the key
    // must be present.
    if (!call.args.is_binary()) {
        auto found = required(call, key);
        if (!found) return std::move(found).take_error();
        value = *found;
    }
    auto too_long = [&](std::size_t n) {
        return invalid_arg(call, key,
                           std::to_string(n) + " bytes are more than the " + std::to_string(max) +
                               " that it may hold");
    };
    // The length is checked against `max` before any copy, e.g. max 4 and 5 bytes gives "5 bytes
    // are more than the 4 that it may hold".
    if (value->is_binary()) {
        const auto& bytes = value->get_binary();
        if (bytes.size() > max) return too_long(bytes.size());
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    if (!value->is_array()) return wrong_type(call, key, *value, "an array of bytes");
    if (value->size() > max) return too_long(value->size());
    std::vector<std::uint8_t> bytes;
    bytes.reserve(value->size());
    for (const Json& byte : *value) {
        // Only unsigned-typed integers up to 255 pass; a negative number, a float or 256 is
        // refused with that element's description.
        if (!byte.is_number_unsigned() || byte.get<std::uint64_t>() > 255) {
            return invalid_arg(call, key,
                               "invalid value: " + describe(byte) + ", expected a byte (0 to 255)");
        }
        bytes.push_back(static_cast<std::uint8_t>(byte.get<std::uint64_t>()));
    }
    return bytes;
}

}  // namespace velquin::shell
