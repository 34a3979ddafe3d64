/*
 * Checks the hash helpers. hash_in_tool_output picks a 64-hex token out of tool output in several
 * formats. normalized_hash trims and lower-cases. hash_file runs the system tool on a file whose
 * name contains a space and an apostrophe.
 */
#include "updater/hash.h"

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "scratch_dir.h"

namespace velquin::updater {
namespace {

const std::string kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(HashInToolOutput, TakesTheFirst64HexToken) {
    const std::string upper = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    // A token must be exactly 64 hex characters standing alone. Spaced pairs, a run containing g,
    // a 65-character run, and a token glued to x all give nothing. Non-ASCII bytes and Unicode
    // blanks around a token still separate it.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {kAbc + "  /tmp/file\n", kAbc},
        {"SHA256 hash of file:\r\n" + upper + "\r\nCertUtil: done.\r\n", kAbc},
        {std::string("\xff"
                     "\xe3\x80\x80") +
             kAbc + "\xe2\x80\xa8",
         kAbc},
        {"ba 78 16 bf 8f 01 cf ea 41 41 40 de 5d ae 22 23 b0 03 61 a3 96 17 7a 9c b4 10 ff 61 f2 "
         "00 15 ad",
         std::nullopt},
        {kAbc.substr(0, 63) + "g " + kAbc + "0", std::nullopt},
        {"x" + kAbc, std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [output, hash] : cases) {
        EXPECT_EQ(hash_in_tool_output(output), hash) << output;
    }
}

TEST(NormalizedHash, TrimsAndLowerCases) {
    EXPECT_EQ(normalized_hash("\xe3\x80\x80 AbC\t\n"), "abc");
    EXPECT_EQ(normalized_hash("\xc3\x84"), "\xc3\xa4");
    // A string of only blanks normalises to empty.
    EXPECT_EQ(normalized_hash(" "), "");
}

TEST(HashFile, RunsTheSystemTool) {
    testing::ScratchDir dir;
    const auto file = dir.path() / "a b's.exe";
    ASSERT_TRUE(platform::write_whole_file(file, "abc").ok());
    const auto hash = hash_file(platform::system_tools(), file);
    ASSERT_TRUE(hash.ok()) << hash.error();
    EXPECT_EQ(*hash, kAbc);

    const auto none = hash_file(platform::system_tools(), dir.path() / "missing");
    ASSERT_TRUE(none.ok());
    // A missing file is not an error: the result is ok with no value.
    EXPECT_FALSE(*none);
}

}  // namespace
}  // namespace velquin::updater
