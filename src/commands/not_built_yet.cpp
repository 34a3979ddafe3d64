// Stand-ins for the commands that are not built yet; each answers "该功能尚未构建".
// Delete this file when the real commands and the updater land.
#include "commands/link_commands.h"
#include "commands/restore.h"
#include "commands/save_file.h"
#include "updater/update_commands.h"

namespace velquin {
namespace {

Error not_built() {
    return make_error("该功能尚未构建");
}

}  // namespace

namespace commands {

Result<void> open_url(const std::string&) {
    return not_built();
}
Result<void> open_directory(const std::string&) {
    return not_built();
}
Result<std::optional<std::string>> pick_directory(const std::optional<std::string>&,
                                                  const std::optional<std::string>&) {
    return not_built();
}
Result<std::optional<std::string>> save_dialog_file(const std::string&, const std::string&) {
    return not_built();
}
Result<void> restart_with_restore(const shell::AppHandle&, const std::string&) {
    return not_built();
}

}  // namespace commands

namespace updater {

Result<shell::Json> check_update() {
    return not_built();
}
Result<void> download_update(const shell::AppHandle&, const std::string&, const std::string&,
                             std::uint64_t, const std::string&) {
    return not_built();
}
void cancel_update() {}
Result<void> install_update(const std::string&) {
    return not_built();
}

}  // namespace updater
}  // namespace velquin
