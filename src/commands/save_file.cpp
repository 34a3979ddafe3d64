/*
 * Binds the save-file command to the real save dialog, environment lookup and temporary folder,
 * and shares LAST_DIR with the folder picker so that either dialog starts where the other left
 * off.
 */
#include "commands/save_file.h"

#include "commands/save_file_core.h"
#include "platform/env.h"

namespace velquin::commands {

Result<std::optional<std::string>> save_dialog_file(const std::string& filename,
                                                    const std::string& data_base64) {
    return save_dialog_file_with(
        filename, data_base64,
        {platform::choose_save_path, platform::env_text, platform::temp_dir, LAST_DIR});
}

}  // namespace velquin::commands
