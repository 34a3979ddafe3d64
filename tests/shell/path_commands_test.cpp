// The path commands as a page calls them: arguments, answers, errors, and the base folders
// of resolve_directory, both against prepared folders and against this system's own.
#include "shell/path_commands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "platform/fs.h"

namespace velquin::shell {
namespace {

namespace fs = std::filesystem;
using platform::KnownFolder;
using platform::PathStyle;

// answered stays false unless the channel was called, so a command that never answered shows up.
struct Answer {
    bool answered = false;
    bool ok = false;
    Json value;
};

// Writes each answer into the caller's Answer, which must outlive the responder.
struct Recorder : Responder::Channel {
    Answer* out;
    explicit Recorder(Answer* a) : out(a) {}
    void answer(bool ok, Json value) override { *out = {true, ok, std::move(value)}; }
};

// Builds the call as a page sends it, named "plugin:path|" plus the command. The answer is read
// right after the command returns, so it must be given before return.
Answer call(const std::string& name, Json args, const PathContext& context) {
    Answer answer;
    PageCall page{
        "plugin:path|" + name, std::move(args), {}, Responder(std::make_shared<Recorder>(&answer))};
    EXPECT_TRUE(run_path_command(name, page, context)) << name;
    EXPECT_TRUE(answer.answered) << name;
    return answer;
}

class Scratch {
  public:
    Scratch() {
        std::random_device random;
        path_ = fs::temp_directory_path() / ("velquin-path-" + std::to_string(random()));
        fs::create_directories(path_);
    }
    // Deletes the folder and everything in it, ignoring errors so the destructor never throws.
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// The same lossy UTF-8 text the answers are compared in.
std::string text(const fs::path& path) {
    return platform::path_to_utf8_lossy(path);
}

TEST(PathCommands, AnswersWithTheGivenRules) {
    PathContext posix{PathStyle::Posix, "/work", {}};
    EXPECT_EQ(call("basename", {{"path", "/a/b.txt"}, {"ext", ".txt"}}, posix).value, "b");
    EXPECT_EQ(call("basename", {{"path", "/a/b.txt"}, {"ext", nullptr}}, posix).value, "b.txt");
    EXPECT_EQ(call("dirname", {{"path", "/a/b.txt"}}, posix).value, "/a");
    EXPECT_EQ(call("extname", {{"path", "/a/b.txt"}}, posix).value, ".txt");
    EXPECT_EQ(call("is_absolute", {{"path", "a"}}, posix).value, false);
    EXPECT_EQ(call("normalize", {{"path", "/a/../b"}}, posix).value, "/b");
    EXPECT_EQ(call("join", {{"paths", {"a", "b"}}}, posix).value, "a/b");
    // Resolving joins onto the working folder: /work/a/.. gives /work.
    EXPECT_EQ(call("resolve", {{"paths", {"a", ".."}}}, posix).value, "/work");

    PathContext windows{PathStyle::Windows, "D:\\work", {}};
    // The Windows style joins with a backslash and resolves from D:\work.
    EXPECT_EQ(call("join", {{"paths", {"a", "b"}}}, windows).value, "a\\b");
    EXPECT_EQ(call("resolve", {{"paths", {"x"}}}, windows).value, "D:\\work\\x");
    EXPECT_EQ(call("is_absolute", {{"path", "C:\\"}}, windows).value, true);

    Answer not_ours;
    PageCall other{
        "plugin:path|nope", Json::object(), {}, Responder(std::make_shared<Recorder>(&not_ours))};
    // An unknown name is not claimed and the responder is left untouched, so another handler can
    // answer it.
    EXPECT_FALSE(run_path_command("nope", other, posix));
    EXPECT_FALSE(not_ours.answered);
}

// Every error has the form "invalid args `key` for command `plugin:path|name`: reason", naming the
// first bad key.
TEST(PathCommands, BadArgumentsAreClearErrors) {
    PathContext context{PathStyle::Posix, "/", {}};
    struct Case {
        std::string name;
        Json args;
        std::string error;
    };
    // The length 3 keeps the NUL byte, which would otherwise end the literal.
    const std::string nul("a\0b", 3);
    const Case cases[] = {
        {"dirname", Json::object(),
         "invalid args `path` for command `plugin:path|dirname`: command plugin:path|dirname "
         "missing required key path"},
        {"dirname",
         {{"path", 5}},
         "invalid args `path` for command `plugin:path|dirname`: invalid type: integer `5`, "
         "expected a string"},
        {"dirname",
         {{"path", nul}},
         "invalid args `path` for command `plugin:path|dirname`: a path cannot hold a NUL byte"},
        {"basename",
         {{"path", "a"}, {"ext", true}},
         "invalid args `ext` for command `plugin:path|basename`: invalid type: boolean `true`, "
         "expected a string or null"},
        {"join",
         {{"paths", "a"}},
         "invalid args `paths` for command `plugin:path|join`: invalid type: string, expected a "
         "sequence of strings"},
        {"join",
         {{"paths", {"a", 1}}},
         "invalid args `paths` for command `plugin:path|join`: invalid type: integer `1`, "
         "expected a string"},
        {"resolve",
         {{"paths", {"a", nul}}},
         "invalid args `paths` for command `plugin:path|resolve`: a path cannot hold a NUL byte"},
        {"resolve_directory",
         {{"directory", "home"}, {"path", nul}},
         "invalid args `path` for command `plugin:path|resolve_directory`: a path cannot hold a "
         "NUL byte"},
        {"resolve_directory",
         {{"directory", 1}},
         "invalid args `directory` for command `plugin:path|resolve_directory`: invalid type: "
         "integer `1`, expected a string"},
    };
    for (const auto& c : cases) {
        Answer a = call(c.name, c.args, context);
        EXPECT_FALSE(a.ok) << c.name;
        EXPECT_EQ(a.value, c.error) << c.name;
    }
}

TEST(PathCommands, ResolveDirectoryFindsOnlyFoldersThatExist) {
    Scratch scratch;
    const fs::path root = scratch.path();
    for (const char* name : {"home", "config", "config/cn.marvo.desktop", "log", "exe"}) {
        fs::create_directories(root / name);
    }
    PathContext context;
    context.folders.identifier = "cn.marvo.desktop";
    context.folders.log_dir = root / "log";
    context.folders.executable_dir = root / "exe";
    // Home and Config exist under the scratch root. Documents and Data name folders that are never
    // made, and any other folder is an error from this function.
    context.folders.known = [&](KnownFolder folder) -> Result<fs::path> {
        switch (folder) {
            case KnownFolder::Home:
                return root / "home";
            case KnownFolder::Config:
                return root / "config";
            case KnownFolder::Documents:
                return root / "home" / "Documents";
            case KnownFolder::Data:
                return root / "data";
            default:
                return make_error("this system names no such folder");
        }
    };
    struct Case {
        std::string directory;
        fs::path expected;
    };
    // appConfig is the config folder plus the identifier. resource and executable both answer the
    // executable folder.
    const Case found[] = {
        {"home", root / "home"},
        {"config", root / "config"},
        {"appConfig", root / "config" / "cn.marvo.desktop"},
        {"appLog", root / "log"},
        {"resource", root / "exe"},
        {"executable", root / "exe"},
    };
    for (const auto& c : found) {
        Answer a = call("resolve_directory", {{"directory", c.directory}}, context);
        EXPECT_TRUE(a.ok) << c.directory << ": " << a.value;
        EXPECT_EQ(a.value, text(c.expected)) << c.directory;
    }
    Answer below = call("resolve_directory", {{"directory", "home"}, {"path", "a/../b"}}, context);
    // The path below the base is normalised first, so a/../b joins as b.
    EXPECT_EQ(below.value, paths::join(context.style, {text(root / "home"), "b"}));

    // These two folders are named but do not exist, so the answer is an error naming the folder.
    const Case missing[] = {
        {"documents", root / "home" / "Documents"},
        {"appData", root / "data" / "cn.marvo.desktop"},
    };
    for (const auto& c : missing) {
        Answer a = call("resolve_directory", {{"directory", c.directory}}, context);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.value, "the " + c.directory +
                               " folder does not exist on this system: " + text(c.expected));
    }
    Answer undefined = call("resolve_directory", {{"directory", "runtime"}}, context);
    // An error from the known-folder function reaches the page unchanged.
    EXPECT_EQ(undefined.value, "this system names no such folder");
    // Names are case-sensitive: "Home" is unknown, and the error lists the known names, starting
    // with home, desktop, documents.
    Answer unknown = call("resolve_directory", {{"directory", "Home"}}, context);
    EXPECT_FALSE(unknown.ok);
    EXPECT_TRUE(unknown.value.get<std::string>().starts_with(
        "unknown base directory `Home`; known: home, desktop, documents, "))
        << unknown.value;
}

// This process's own context: the platform's rules and folders.
TEST(PathCommands, ThisSystemsRulesAndFolders) {
    PathContext context = process_path_context("cn.marvo.desktop");
    EXPECT_EQ(context.style, platform::kNativePathStyle);
    // Resolving no paths gives this process's working folder.
    Answer cwd = call("resolve", {{"paths", Json::array()}}, context);
    EXPECT_EQ(cwd.value, text(fs::current_path()));
    // These four must exist on any system the test runs on.
    for (const char* directory : {"home", "temp", "resource", "executable"}) {
        Answer a = call("resolve_directory", {{"directory", directory}}, context);
        ASSERT_TRUE(a.ok) << directory << ": " << a.value;
        EXPECT_TRUE(fs::is_directory(platform::path_from_utf8(a.value.get<std::string>())))
            << directory;
    }
    Answer exe = call("resolve_directory", {{"directory", "executable"}}, context);
    EXPECT_EQ(platform::path_from_utf8(exe.value.get<std::string>()),
              context.folders.executable_dir);
}

}  // namespace
}  // namespace velquin::shell
