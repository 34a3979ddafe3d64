/*
 * Tests the readers that pull one typed argument out of a PageCall's JSON args. Each error starts
 * "invalid args `KEY` for command `CMD`: " and goes on with either a missing-key message or a type
 * message naming the JSON kind and, for scalars, its value. call builds a PageCall from a command
 * name and a JSON text.
 */
#include "shell/args.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace velquin::shell {
namespace {

PageCall call(const char* command, const char* args_json) {
    PageCall c;
    c.command = command;
    c.args = Json::parse(args_json);
    return c;
}

// For read_text a null value means failure is expected; in the read_optional_text table an empty
// error means success, and a null value then means no value.
struct TextCase {
    const char* args;
    const char* value;  // nullptr: an error
    const char* error;
};

TEST(ReadText, KindsOfValue) {
    // Keys match case-sensitively and extra keys are ignored; args that are not an object (array
    // or string) read as a missing key, while a present key of the wrong type, null included,
    // names that type.
    const TextCase cases[] = {
        {R"({"url":"https://e.example/"})", "https://e.example/", ""},
        {R"({"url":""})", "", ""},
        {R"({"url":"x","other":1})", "x", ""},
        {R"({})", nullptr,
         "invalid args `url` for command `open_url`: command open_url missing required key url"},
        {R"({"URL":"x"})", nullptr,
         "invalid args `url` for command `open_url`: command open_url missing required key url"},
        {R"(["x"])", nullptr,
         "invalid args `url` for command `open_url`: command open_url missing required key url"},
        {R"("x")", nullptr,
         "invalid args `url` for command `open_url`: command open_url missing required key url"},
        {R"({"url":null})", nullptr,
         "invalid args `url` for command `open_url`: invalid type: null, expected a string"},
        {R"({"url":5})", nullptr,
         "invalid args `url` for command `open_url`: invalid type: integer `5`, expected a "
         "string"},
        {R"({"url":true})", nullptr,
         "invalid args `url` for command `open_url`: invalid type: boolean `true`, expected a "
         "string"},
        {R"({"url":{"a":"b"}})", nullptr,
         "invalid args `url` for command `open_url`: invalid type: map, expected a string"},
    };
    for (auto& c : cases) {
        auto result = read_text(call("open_url", c.args), "url");
        if (c.value) {
            ASSERT_TRUE(result) << c.args << ": " << result.error();
            EXPECT_EQ(*result, c.value);
        } else {
            ASSERT_FALSE(result) << c.args;
            EXPECT_EQ(result.error(), c.error) << c.args;
        }
    }
}

TEST(ReadText, BytesPayloadIsNamed) {
    PageCall c;
    c.command = "open_url";
    // Binary args get their own message, not the missing-key one.
    c.args = Json::binary({1, 2, 3});
    auto result = read_text(c, "url");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              "invalid args `url` for command `open_url`: command open_url expected a value for "
              "key url but the IPC call used a bytes payload");
}

TEST(ReadOptionalText, NullAndAbsenceMeanNoValue) {
    // Unlike read_text, null, absence, a wrong-case key and non-object args all give an empty
    // optional; only a present value that is neither string nor null is an error.
    const TextCase cases[] = {
        {R"({"title":"Pick"})", "Pick", ""},
        {R"({})", nullptr, ""},
        {R"({"title":null})", nullptr, ""},
        {R"({"Title":"x"})", nullptr, ""},
        {R"([1])", nullptr, ""},
        {R"(null)", nullptr, ""},
        {R"({"title":7})", nullptr,
         "invalid args `title` for command `pick_directory`: invalid type: integer `7`, expected "
         "a string or null"},
    };
    for (auto& c : cases) {
        auto result = read_optional_text(call("pick_directory", c.args), "title");
        // A non-empty error text marks the cases that must fail.
        if (*c.error) {
            ASSERT_FALSE(result) << c.args;
            EXPECT_EQ(result.error(), c.error);
            continue;
        }
        ASSERT_TRUE(result) << c.args << ": " << result.error();
        // Success is two-level: the read succeeded, and the optional holds a value only for the
        // first case.
        EXPECT_EQ(result->has_value(), c.value != nullptr) << c.args;
        if (c.value) {
            EXPECT_EQ(**result, c.value);
        }
    }
}

struct U64Case {
    const char* args;
    bool ok;
    std::uint64_t value;
};

TEST(ReadU64, OnlyIntegersInRange) {
    // Only JSON integers from 0 to UINT64_MAX pass: 2^64, negatives, any float spelling even 1.0
    // or 1e3, strings and null fail.
    const U64Case cases[] = {
        {R"({"size":0})", true, 0},
        {R"({"size":1048576})", true, 1048576},
        {R"({"size":18446744073709551615})", true, UINT64_MAX},
        {R"({"size":18446744073709551616})", false, 0},
        {R"({"size":-1})", false, 0},
        {R"({"size":1.5})", false, 0},
        {R"({"size":1.0})", false, 0},
        {R"({"size":1e3})", false, 0},
        {R"({"size":"5"})", false, 0},
        {R"({"size":null})", false, 0},
        {R"({})", false, 0},
    };
    for (auto& c : cases) {
        auto result = read_u64(call("download_update", c.args), "size");
        ASSERT_EQ(result.ok(), c.ok) << c.args;
        if (c.ok) {
            EXPECT_EQ(*result, c.value);
        } else {
            // The loop checks only the shared prefix; the two exact comparisons below pin the full
            // missing-key and floating-point messages.
            EXPECT_TRUE(
                result.error().starts_with("invalid args `size` for command `download_update`: "))
                << result.error();
        }
    }
    EXPECT_EQ(read_u64(call("download_update", R"({})"), "size").error(),
              "invalid args `size` for command `download_update`: command download_update "
              "missing required key size");
    EXPECT_EQ(read_u64(call("download_update", R"({"size":1.5})"), "size").error(),
              "invalid args `size` for command `download_update`: invalid type: floating point "
              "`1.5`, expected an unsigned 64-bit integer");
}

}  // namespace
}  // namespace velquin::shell
