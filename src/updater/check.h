#pragma once
// The update check: fetch the manifest, read it, compare its version with ours.
#include <cstddef>
#include <string>

#include "common/result.h"
#include "shell/shell.h"
#include "updater/manifest.h"

namespace velquin::updater {

// A manifest is a few hundred bytes; a body longer than this ends the fetch as a failure to
// reach the server, so that a hostile one cannot fill the memory.
inline constexpr std::size_t kManifestBodyLimit = 1024 * 1024;

struct UpdateCheckSetup {
    std::string manifest_url;
    std::string download_tool;  // searched on PATH
    std::string current_version;
};

// The manifest as a JSON object when it offers a newer version, JSON null otherwise.
Result<shell::Json> check_update_with(const UpdateCheckSetup& setup);

// The answer to the page: keys in record order, sha256 normalised, notes null when absent.
shell::Json manifest_answer(const UpdateManifest& manifest);

}  // namespace velquin::updater
