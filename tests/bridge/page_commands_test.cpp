/*
 * Drives handle_page_command directly, with a Recorder as the answer channel, to pin down two
 * rules. Names outside its table are left unhandled and unanswered, so the caller can report them.
 * Each name it knows is handled and answered exactly once, in these cases mostly with argument
 * errors whose text names the key, the command and, for type errors, the JSON value found.
 */
#include "commands/page_commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace velquin::commands {
namespace {

using shell::Json;

// Counts answers so a test can tell no answer apart from one or several.
struct Recorder : shell::Responder::Channel {
    int answers = 0;
    bool ok = false;
    Json value;
    void answer(bool is_ok, Json v) override {
        ++answers;
        ok = is_ok;
        value = std::move(v);
    }
};

struct Outcome {
    bool handled;
    std::shared_ptr<Recorder> answer;
};

// args must be JSON text the parser accepts. The recorder is returned next to the handled flag so
// the caller can inspect the answer.
Outcome run(const char* command, const char* args) {
    auto recorder = std::make_shared<Recorder>();
    shell::PageCall call{command, Json::parse(args), shell::AppHandle(),
                         shell::Responder(recorder)};
    bool handled = handle_page_command(call);
    return {handled, recorder};
}

TEST(HandlePageCommand, UnknownNamesAreNotHandledAndNotAnswered) {
    // Near misses of a real name: a case change, a trailing space, a plugin-style spelling and the
    // empty name.
    for (const char* name : {"App_version", "app_version ", "plugin:app|version", ""}) {
        auto outcome = run(name, "{}");
        EXPECT_FALSE(outcome.handled) << name;
        EXPECT_EQ(outcome.answer->answers, 0) << name;
    }
}

TEST(HandlePageCommand, InlineCommandsAnswerOnceInTableOrder) {
    struct Case {
        const char* command;
        const char* args;
        bool ok;
        Json value;
    };
    // app_version ignores its arguments, even null. save_dialog_file reports filename before
    // dataBase64, so with both missing the filename error wins. A non-object such as [] counts as
    // missing keys. open_url refuses a null url, while pick_directory's defaultDir takes a string
    // or null but not a boolean.
    const Case cases[] = {
        {"app_version", R"({"any":[1]})", true, "0.1.20"},
        {"app_version", "null", true, "0.1.20"},
        {"save_dialog_file", "{}", false,
         "invalid args `filename` for command `save_dialog_file`: command save_dialog_file "
         "missing required key filename"},
        {"save_dialog_file", R"({"dataBase64":"QQ=="})", false,
         "invalid args `filename` for command `save_dialog_file`: command save_dialog_file "
         "missing required key filename"},
        {"save_dialog_file", R"({"filename":"a.txt"})", false,
         "invalid args `dataBase64` for command `save_dialog_file`: command save_dialog_file "
         "missing required key dataBase64"},
        {"open_url", R"({"url":null})", false,
         "invalid args `url` for command `open_url`: invalid type: null, expected a string"},
        {"open_directory", "[]", false,
         "invalid args `path` for command `open_directory`: command open_directory missing "
         "required key path"},
        {"install_update", R"({"version":7})", false,
         "invalid args `version` for command `install_update`: invalid type: integer `7`, "
         "expected a string"},
        {"restart_with_restore", "{}", false,
         "invalid args `dataDir` for command `restart_with_restore`: command "
         "restart_with_restore missing required key dataDir"},
        {"pick_directory", R"({"title":null,"defaultDir":false})", false,
         "invalid args `defaultDir` for command `pick_directory`: invalid type: boolean "
         "`false`, expected a string or null"},
    };
    for (auto& c : cases) {
        auto outcome = run(c.command, c.args);
        SCOPED_TRACE(std::string(c.command) + " " + c.args);
        EXPECT_TRUE(outcome.handled);
        EXPECT_EQ(outcome.answer->answers, 1);
        EXPECT_EQ(outcome.answer->ok, c.ok);
        EXPECT_EQ(outcome.answer->value, c.value);
    }
}

}  // namespace
}  // namespace velquin::commands
