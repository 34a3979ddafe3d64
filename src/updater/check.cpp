/*
 * Runs the download tool as a child process to fetch the update manifest, and answers the page
 * with the manifest as JSON only when it offers a newer version than ours.
 */
#include "updater/check.h"

#include "common/text.h"
#include "platform/process.h"
#include "updater/hash.h"
#include "updater/version.h"

namespace velquin::updater {

shell::Json manifest_answer(const UpdateManifest& manifest) {
    shell::Json answer = shell::Json::object();
    answer["version"] = manifest.version;
    answer["url"] = manifest.url;
    answer["sha256"] = normalized_hash(manifest.sha256);
    answer["size"] = manifest.size;
    // Absent notes become JSON null, so the key is always present.
    answer["notes"] = manifest.notes ? shell::Json(*manifest.notes) : shell::Json(nullptr);
    return answer;
}

Result<shell::Json> check_update_with(const UpdateCheckSetup& setup) {
    platform::SpawnRequest request;
    request.program = setup.download_tool;
    request.search_path = true;
    // curl flags: silent, fail on an HTTP error status, follow redirects, and give up after ten
    // seconds.
    request.args = {"-s", "--fail", "-L", "--max-time", "10", setup.manifest_url};
    auto run = platform::run_captured(std::move(request), kManifestBodyLimit);
    if (!run) return make_error("无法启动 curl：" + run.error());
    // A body over kManifestBodyLimit sets cut_short and counts as an unreachable server, like a
    // non-zero exit.
    if (run->cut_short || run->exit_code != 0) return make_error("连接更新服务器失败");
    if (!text::is_valid_utf8(run->out)) return make_error("更新服务器返回了非文本内容");

    auto manifest = read_update_manifest(run->out);
    if (!manifest) return make_error("更新清单格式错误：" + manifest.error());
    // When the manifest's version is not newer, the answer is JSON null, not an error.
    if (!is_newer_version(parse_version(manifest->version), parse_version(setup.current_version))) {
        return shell::Json(nullptr);
    }
    return manifest_answer(*manifest);
}

}  // namespace velquin::updater
