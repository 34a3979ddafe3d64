/*
 * ScriptedDesktop hands the commands dependency bundles whose dialog callbacks record each
 * request, run an optional hook, then pop the next queued answer. Both bundles get the same
 * last_dir and environment map, which lets tests watch the picker and the save command share one
 * remembered folder.
 */
#pragma once
// Stand-ins for the native dialogs and the environment: record what they were asked, answer
// what the test scripted.
#include <deque>
#include <map>
#include <vector>

#include "commands/link_core.h"
#include "commands/save_file_core.h"

namespace velquin::testing {

struct ScriptedDesktop {
    commands::FolderMemory last_dir;
    // std::less<> lets find() take a string_view name without building a std::string.
    std::map<std::string, std::string, std::less<>> env;
    // The folder the save command is given as its temporary folder, which tests see as the last
    // start-folder choice.
    std::filesystem::path temp = "/velquin-test-temp";
    std::vector<std::string> log;
    std::function<void()> during_dialog;  // runs while a dialog is "open"

    // Answers are taken front first, so a test must queue one answer for each dialog it expects to
    // open.
    std::deque<Result<std::optional<std::filesystem::path>>> folder_answers;
    std::vector<platform::FolderPickerRequest> folder_requests;
    std::deque<std::optional<std::filesystem::path>> save_answers;
    std::vector<platform::SaveFileRequest> save_requests;

    commands::PickDirectoryDeps pick_deps() {
        return {[this](const platform::FolderPickerRequest& request) {
                    folder_requests.push_back(request);
                    if (during_dialog) during_dialog();
                    // The answer is moved out before pop_front, since popping destroys the front
                    // element.
                    auto answer = std::move(folder_answers.front());
                    folder_answers.pop_front();
                    return answer;
                },
                env_reader(), [this](std::string_view line) { log.emplace_back(line); }, last_dir};
    }

    commands::SaveFileDeps save_deps() {
        return {[this](const platform::SaveFileRequest& request) {
                    save_requests.push_back(request);
                    if (during_dialog) during_dialog();
                    auto answer = std::move(save_answers.front());
                    save_answers.pop_front();
                    return answer;
                },
                env_reader(), [this] { return temp; }, last_dir};
    }

    // An unset name answers nullopt, which differs from a name set to an empty value.
    commands::EnvText env_reader() {
        return [this](std::string_view name) -> std::optional<std::string> {
            const auto it = env.find(name);
            if (it == env.end()) return std::nullopt;
            return it->second;
        };
    }
};

}  // namespace velquin::testing
