/*
 * Tests read_arguments, which turns the bytes of a bridge message into Json: parsed as JSON, or,
 * when its second argument is true, kept as a binary value byte for byte. Results are compared
 * through typed, which marks each number u, i or f, so the table fixes both values and number
 * kinds across UTF-8 checks, escapes, number ranges, the text around the value and a nesting bound
 * of 256. Failures give one of two fixed messages, and too deep wins over not JSON. The
 * sealed-file test feeds text from a memory file along with the room left on its last page.
 */
#include "shell/gtk/bridge_arguments.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "shell/gtk/sealed_payload.h"

namespace velquin::shell {
namespace {

// The two failure messages, compared exactly.
constexpr const char* kNotJson = "invalid bridge message: the arguments are not JSON";
constexpr const char* kTooDeep = "invalid bridge message: the arguments nest too deeply";

// The value with the kind of every number, which handlers tell apart (a resource id must be
// unsigned): u unsigned, i signed, f floating.
std::string typed(const Json& value) {
    std::string out;
    switch (value.type()) {
        case Json::value_t::number_unsigned:
            return "u" + value.dump();
        case Json::value_t::number_integer:
            return "i" + value.dump();
        case Json::value_t::number_float:
            return "f" + value.dump();
        case Json::value_t::array:
            // The separator is added only after the first element, so an empty array gives [].
            for (const auto& item : value) out += (out.empty() ? "" : ",") + typed(item);
            return "[" + out + "]";
        case Json::value_t::object:
            for (const auto& [key, item] : value.items()) {
                out += (out.empty() ? "" : ",") + Json(key).dump() + ":" + typed(item);
            }
            return "{" + out + "}";
        // Strings, booleans and null have one kind each and are dumped as they are.
        default:
            return value.dump();
    }
}

// Always reads as JSON, never as raw bytes, and prefixes an error so that one string compares both
// outcomes.
std::string answer(std::string_view bytes) {
    auto args = read_arguments(bytes, false);
    return args ? typed(*args) : "error: " + args.error();
}

// nested(2, "1") gives [[1]].
std::string nested(int depth, const std::string& inner) {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

// nested_objects(2) gives {"a":{"a":1}}.
std::string nested_objects(int depth) {
    std::string out;
    for (int i = 0; i < depth; ++i) out += "{\"a\":";
    return out + "1" + std::string(depth, '}');
}

struct Case {
    const char* what;
    std::string input;
    std::string expected;
};

TEST(BridgeArguments, OddAndBadInputAnswersAsBefore) {
    const std::string not_json = std::string("error: ") + kNotJson;
    const std::string too_deep = std::string("error: ") + kTooDeep;
    // Notable rows: empty input is null, not an error; duplicate keys keep the first key's place
    // with the last value; -0 is signed but -0.0 is a float; integers past 64-bit range become
    // floats while 1e400 fails; a leading byte order mark is skipped and a NUL ends the text. The
    // last rows show that more than 256 open brackets is reported as too deep even when the text
    // is already bad or has ended.
    const std::vector<Case> cases = {
        {"nothing", "", "null"},
        {"object", R"({"a":[1,-2,1.5,"x",true,null],"b":{}})",
         R"({"a":[u1,i-2,f1.5,"x",true,null],"b":{}})"},
        {"key order kept", R"({"z":1,"a":2})", R"({"z":u1,"a":u2})"},
        {"duplicate keys: first place, last value", R"({"a":1,"b":2,"a":3})", R"({"a":u3,"b":u2})"},
        // UTF-8
        {"multibyte text", "\"\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\"",
         "\"\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\""},
        {"stray byte", "\"\xff\"", not_json},
        {"overlong form", "\"\xc0\xaf\"", not_json},
        {"surrogate in UTF-8", "\"\xed\xa0\x80\"", not_json},
        {"past U+10FFFF", "\"\xf4\x90\x80\x80\"", not_json},
        {"cut short", "\"\xe4\xb8\"", not_json},
        {"bad byte outside a string", "[1,\xff]", not_json},
        // \u escapes
        {"surrogate pair", R"("\ud83d\ude00")", "\"\xf0\x9f\x98\x80\""},
        {"lone high surrogate", R"("\ud800")", not_json},
        {"lone low surrogate", R"("\udc00")", not_json},
        {"high surrogate before a letter", R"("\ud800\u0041")", not_json},
        {"escaped NUL", R"("a\u0000b")", R"("a\u0000b")"},
        {"bad hex", R"("\u12g4")", not_json},
        {"unknown escape", R"("\x41")", not_json},
        {"raw tab in a string", "\"a\tb\"", not_json},
        // numbers
        {"zero", "0", "u0"},
        {"negative zero", "-0", "i0"},
        {"negative zero in an array", "[-0,0]", "[i0,u0]"},
        {"negative zero float", "-0.0", "f-0.0"},
        {"largest unsigned", "18446744073709551615", "u18446744073709551615"},
        {"past unsigned", "18446744073709551616", "f1.8446744073709552e+19"},
        {"smallest signed", "-9223372036854775808", "i-9223372036854775808"},
        {"past signed", "-9223372036854775809", "f-9.223372036854776e+18"},
        {"thirty digits", "123456789012345678901234567890", "f1.2345678901234568e+29"},
        {"overflowing float", "1e400", not_json},
        {"just past the largest double", "1.7976931348623159e308", not_json},
        {"underflow to zero", "1e-400", "f0.0"},
        {"smallest subnormal", "4.9e-324", "f5e-324"},
        {"exponent forms", "[1E2,1e+2,1.5e-3]", "[f100.0,f100.0,f0.0015]"},
        {"leading zero", "01", not_json},
        {"bare point", "1.", not_json},
        {"leading point", ".5", not_json},
        {"plus sign", "+1", not_json},
        {"hex", "0x10", not_json},
        // the text around the value
        {"byte order mark", "\xef\xbb\xbf[1]", "[u1]"},
        {"NUL ends the text", std::string("[1]\0xx", 6), "[u1]"},
        {"NUL inside a string", std::string("\"a\0b\"", 5), not_json},
        {"blank only", " \n\t\r", not_json},
        {"form feed", "\f1", not_json},
        {"two values", "1 2", not_json},
        {"trailing comma", "[1", not_json},
        {"cut atom", "tru", not_json},
        {"missing colon", R"({"a" 1})", not_json},
        {"unclosed", R"({"a":1)", not_json},
        // nesting
        {"arrays at the bound", nested(256, ""), nested(256, "")},
        {"arrays at the bound around a number", nested(256, "1"), nested(256, "u1")},
        {"arrays past the bound", nested(257, ""), too_deep},
        {"arrays past the bound around a number", nested(257, "1"), too_deep},
        {"objects at the bound", nested_objects(256), ""},
        {"objects past the bound", nested_objects(257), too_deep},
        {"brackets in strings do not nest", "[\"" + std::string(300, '[') + "\"]",
         "[\"" + std::string(300, '[') + "\"]"},
        {"nor after an escaped quote", "[\"\\\"" + std::string(300, '{') + "\"]",
         "[\"\\\"" + std::string(300, '{') + "\"]"},
        {"deep but broken", "[x" + std::string(300, '['), too_deep},
        {"deep after bad UTF-8", "\xff" + std::string(300, '['), too_deep},
        {"deep after the NUL", std::string("[1]\0", 4) + std::string(300, '['), too_deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string expected = c.expected;
        // An empty expected string stands for the 256-level object case, whose answer is built
        // here.
        if (c.expected.empty()) {  // the nested objects: spelled out here, not in the table
            expected.clear();
            for (int i = 0; i < 256; ++i) expected += "{\"a\":";
            expected += "u1";
            expected += std::string(256, '}');
        }
        EXPECT_EQ(answer(c.input), expected);
    }
}

// Large arguments are read where the sealed file is mapped, when the rest of its last page
// leaves room enough past the text, and from a copy when it does not.
TEST(BridgeArguments, LargeArgumentsFromASealedFileWhateverRoomItsLastPageLeaves) {
    // The real page size, so the sizes below fall on or near a page boundary whatever the system's
    // page is.
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::string item = R"({"k\u00e9y":[-1,0,2.5e-3,"tab\tquote\"",null,true,{}]},)";
    // Exactly 64 pages, 10 and 100 bytes short of that, and one byte past, so the room after the
    // text runs from none to one byte short of a page.
    for (std::size_t size : {64 * page, 64 * page - 10, 64 * page - 100, 64 * page + 1}) {
        SCOPED_TRACE(size);
        std::string text = "[";
        while (text.size() + item.size() + 8 < size) text += item;
        // The opening quote and ] take two bytes, so the text is now exactly size long; the line
        // below turns the last x into the closing quote, giving [item,...,"xx...x"].
        text += "\"" + std::string(size - text.size() - 2, 'x') + "]";
        text[text.size() - 2] = '"';
        ASSERT_EQ(text.size(), size);
        SealedPayload payload(seal_into_memory_file(text), size);
        ASSERT_TRUE(payload.valid());
        // slack() is passed on so the reader can tell how much of the mapped last page lies past
        // the text.
        auto args = read_arguments(payload.bytes(), false, payload.slack());
        ASSERT_TRUE(args) << args.error();
        // Compared with Json::parse of the same text through typed, so number kinds must match
        // too.
        EXPECT_EQ(typed(*args), typed(Json::parse(text)));
    }
}

TEST(BridgeArguments, RawBytesAreHandedOnAsTheyCame) {
    // Bytes that are not JSON, with a NUL among them, still come back unchanged when read as raw.
    const std::string bytes("\xff\0{[", 4);
    auto args = read_arguments(bytes, true);
    ASSERT_TRUE(args);
    ASSERT_TRUE(args->is_binary());
    EXPECT_EQ(std::string(args->get_binary().begin(), args->get_binary().end()), bytes);
}

}  // namespace
}  // namespace velquin::shell
