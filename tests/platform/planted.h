#pragma once
// What another user may have left where a file of ours is about to be written: each case plants
// its thing at `at`, given `victim`, a file of ours that it may point at.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string_view>

#include "platform/fs.h"

namespace velquin::testing {

struct Planted {
    const char* name;
    void (*plant)(const std::filesystem::path& at, const std::filesystem::path& victim);
};

// Leaves planted-ran beside itself if it is ever run.
inline constexpr std::string_view kPlantedScript =
    "#!/bin/sh\n: > \"$(dirname \"$0\")/planted-ran\"\n";

inline constexpr Planted kLinkToOurs{
    "a link to a file of ours",
    [](const std::filesystem::path& at, const std::filesystem::path& victim) {
        std::filesystem::create_symlink(victim, at);
    }};
inline constexpr Planted kSecondName{
    "a second name of a file of ours",
    [](const std::filesystem::path& at, const std::filesystem::path& victim) {
        std::filesystem::create_hard_link(victim, at);
    }};
inline constexpr Planted kFifo{"a FIFO",
                               [](const std::filesystem::path& at, const std::filesystem::path&) {
                                   ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0);
                               }};
inline constexpr Planted kWorldWritableScript{
    "a world-writable script", [](const std::filesystem::path& at, const std::filesystem::path&) {
        ASSERT_TRUE(platform::write_whole_file(at, kPlantedScript).ok());
        std::filesystem::permissions(at, std::filesystem::perms::all);
    }};

}  // namespace velquin::testing
