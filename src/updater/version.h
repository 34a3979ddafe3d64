#pragma once
// Version texts as lists of numbers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace velquin::updater {

using VersionNumbers = std::vector<std::uint32_t>;

// The next number of `text` from `pos` on (pieces cut at "." and "-"; pieces that are not an
// optional "+" and decimal digits within 32 bits are skipped); nothing at the end. One "v" or
// "V" that starts the text belongs to the first piece's number, not to a piece of its own.
std::optional<std::uint32_t> next_version_part(std::string_view text, std::size_t& pos);

// Never fails: "v1.2" gives [1, 2], "vv1.2" [2], the empty text [].
VersionNumbers parse_version(std::string_view text);

// Pairwise over the shorter length; when all are equal the longer list is newer.
bool is_newer_version(const VersionNumbers& offered, const VersionNumbers& current);

}  // namespace velquin::updater
