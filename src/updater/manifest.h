#pragma once
// The update manifest and its reader.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace velquin::updater {

struct UpdateManifest {
    std::string version;
    std::string url;
    std::string sha256;
    std::uint64_t size = 0;
    std::optional<std::string> notes;
};

// Reads a manifest body (an object, or an array of the fields in order). The error is the
// description of the first fault followed by " at line {} column {}".
Result<UpdateManifest> read_update_manifest(std::string_view body);

}  // namespace velquin::updater
