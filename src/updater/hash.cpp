/*
 * Normalizes expected hashes for comparison and hashes a file by running the configured system
 * tool. The digest is picked out of the tool's captured output by hash_in_tool_output.
 */
#include "updater/hash.h"

#include "common/text.h"
#include "platform/fs.h"
#include "platform/process.h"

namespace velquin::updater {

std::string normalized_hash(std::string_view sha256) {
    return text::to_lower(text::trim(sha256));
}

Result<std::optional<std::string>> hash_file(const platform::SystemTools& tools,
                                             const std::filesystem::path& file) {
    platform::SpawnRequest request;
    request.program = tools.hash;
    request.search_path = true;
    // The arguments are the configured leading arguments, then the file path, then the configured
    // trailing arguments, so one setup fits tools that want the path first or last.
    request.args = tools.hash_args_before;
    request.args.push_back(platform::path_to_utf8_lossy(file));
    request.args.insert(request.args.end(), tools.hash_args_after.begin(),
                        tools.hash_args_after.end());
    auto run = platform::run_captured(std::move(request));
    // Only a tool that could not be run is an error here. A run that finished with any exit code
    // goes on to the output parse.
    if (!run) return make_error("无法启动校验：" + run.error());
    return hash_in_tool_output(run->out);
}

}  // namespace velquin::updater
