/*
 * Table tests for read_update_manifest, which turns a JSON body into an UpdateManifest or into a
 * single error string. Accepted bodies are objects with named fields, or arrays that take the
 * fields by position (version, url, sha256, then optional size and notes), and each parsed field
 * is compared with the table. Rejected bodies are compared either by their whole message, which
 * names the first fault and ends with its line and column, or, for syntax faults, by the message's
 * ending only.
 */
#include "updater/manifest.h"

#include <gtest/gtest.h>

#include "common/text.h"

namespace velquin::updater {
namespace {

struct Readable {
    std::string body;
    UpdateManifest expected;
};

TEST(ManifestReader, ReadsObjectsAndArrays) {
    const Readable cases[] = {
        {R"({"version":"0.2","url":"http://h/a.exe","sha256":"AB","extra":{"version":[1,{}]}})",
         {"0.2", "http://h/a.exe", "AB", 0, std::nullopt}},
        {"\r\n\t {\"notes\":\"n\",\"size\":18446744073709551615,\"sha256\":\" h \",\"url\":\"u\","
         "\"version\":\" 1 \",\"x\":1,\"x\":2} \n",
         {" 1 ", "u", " h ", 18446744073709551615u, "n"}},
        {R"({"version":"1","url":"u","sha256":"h","notes":null})",
         {"1", "u", "h", 0, std::nullopt}},
        {R"(["1","u","h"])", {"1", "u", "h", 0, std::nullopt}},
        {R"(["1","u","h",7])", {"1", "u", "h", 7, std::nullopt}},
        {R"(["1","u","h",7,"n"])", {"1", "u", "h", 7, "n"}},
        {R"(["1","u","h",0,null])", {"1", "u", "h", 0, std::nullopt}},
        {R"({"version":"\u4e2d","url":"u","sha256":"h","size":-0})",
         {"\xe4\xb8\xad", "u", "h", 0, std::nullopt}},
    };
    // Each field is checked on its own, so a failure names the field that differs, and
    // SCOPED_TRACE shows the body.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto read = read_update_manifest(c.body);
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(read->version, c.expected.version);
        EXPECT_EQ(read->url, c.expected.url);
        EXPECT_EQ(read->sha256, c.expected.sha256);
        EXPECT_EQ(read->size, c.expected.size);
        EXPECT_EQ(read->notes, c.expected.notes);
    }
}

struct Faulty {
    std::string body;
    std::string error;
};

TEST(ManifestReader, DescribesTheFirstFaultWithItsPosition) {
    // Columns count up to where the reader stopped, so an empty body ends at column 0 and a
    // missing field is reported at the closing brace: in {"sha256":"h","url":"u"} that brace is
    // the 24th character. An array needs at least three elements although the message counts five,
    // and a sixth element is reported as trailing characters at its first character, column 21 in
    // the row shown. A size one past the 64-bit range is read as floating point and refused as
    // such.
    const Faulty cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {" \n\t ", "EOF while parsing a value at line 2 column 2"},
        {"null", "invalid type: null, expected struct UpdateManifest at line 1 column 4"},
        {"true", "invalid type: boolean `true`, expected struct UpdateManifest at line 1 column 4"},
        {"5 ", "invalid type: integer `5`, expected struct UpdateManifest at line 1 column 1"},
        {R"("a\"b")",
         R"(invalid type: string "a\"b", expected struct UpdateManifest at line 1 column 6)"},
        {R"(["1","u"])",
         "invalid length 2, expected struct UpdateManifest with 5 elements at line 1 column 9"},
        {"[]",
         "invalid length 0, expected struct UpdateManifest with 5 elements at line 1 column 2"},
        {R"(["1","u","h",7,"n", {"a":1}])", "trailing characters at line 1 column 21"},
        {R"({"version":"1","url":"u","sha256":"h"} {})", "trailing characters at line 1 column 40"},
        {R"({"version":"1","url":"u","sha256":"h"}x)", "trailing characters at line 1 column 39"},
        {R"({"version":"1","version":"2","url":"u","sha256":"h"})",
         "duplicate field `version` at line 1 column 24"},
        {R"({"sha256":"h","url":"u"})", "missing field `version` at line 1 column 24"},
        {R"({"version":"1","sha256":"h"})", "missing field `url` at line 1 column 28"},
        {R"({"version":"1","url":"u"})", "missing field `sha256` at line 1 column 25"},
        {R"({"Version":"1","url":"u","sha256":"h"})",
         "missing field `version` at line 1 column 38"},
        {"{\n  \"version\": 12,\n}",
         "invalid type: integer `12`, expected a string at line 2 column 15"},
        {R"(["1",{"a":1},"h"])", "invalid type: map, expected a string at line 1 column 6"},
        {R"({"version":"1","url":"u","sha256":["h"]})",
         "invalid type: sequence, expected a string at line 1 column 35"},
        {R"({"version":"1","url":"u","sha256":"h","size":-3})",
         "invalid value: integer `-3`, expected u64 at line 1 column 47"},
        {R"({"version":"1","url":"u","sha256":"h","size":1.5})",
         "invalid type: floating point `1.5`, expected u64 at line 1 column 48"},
        {R"({"version":"1","url":"u","sha256":"h","size":18446744073709551616})",
         "invalid type: floating point `18446744073709551616`, expected u64 at line 1 column 65"},
        {R"({"version":"1","url":"u","sha256":"h","size":"1"})",
         "invalid type: string \"1\", expected u64 at line 1 column 48"},
        {R"({"version":"1","url":"u","sha256":"h","notes":false})",
         "invalid type: boolean `false`, expected a string at line 1 column 51"},
        // A fault of the value comes before a syntax fault further on.
        {R"({"version":1,,})", "invalid type: integer `1`, expected a string at line 1 column 12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto read = read_update_manifest(c.body);
        // A body that parses ends the test here, before error() is read.
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error(), c.error);
    }
}

TEST(ManifestReader, SyntaxFaultsCarryTheLibraryDescriptionAndPosition) {
    // Only the ending of each message is compared, so the library's wording is pinned only in the
    // first row.
    const Faulty cases[] = {
        {R"({"version":"1",})",
         "syntax error while parsing object key - unexpected '}'; expected string literal at "
         "line 1 column 16"},
        {"{\"version\":\n tru}", "at line 2 column 5"},
        {"\xEF\xBB\xBF{}", "at line 1 column 1"},
        {R"({"version":"1")", "at line 1 column 14"},
        {"\xe4\xb8\xad", "at line 1 column 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto read = read_update_manifest(c.body);
        ASSERT_FALSE(read.ok());
        EXPECT_TRUE(read.error().ends_with(c.error)) << read.error();
        // The library's exception tag must be stripped, and the message must stay valid UTF-8 even
        // when the body has raw multibyte bytes at the fault.
        EXPECT_EQ(read.error().find("json.exception"), std::string::npos) << read.error();
        EXPECT_TRUE(text::is_valid_utf8(read.error()));
    }
}

}  // namespace
}  // namespace velquin::updater
