/*
 * Drives the platform process layer by starting standin.exe with step arguments and checking what
 * it prints, its exit code, and how it was started. run_captured starts a program and gathers both
 * outputs and the exit code in one call. spawn returns a Child whose stdout and stderr readers can
 * each be taken once and read with or without a deadline, while the Child waits, polls, terminates
 * or hands out an exit watch. Tests that change PATH, the current folder or environment variables
 * put them back before their assertions.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <chrono>

#include "platform/fs.h"
#include "platform/win32/command_line.h"
#include "support.h"

namespace p = velquin::platform;
namespace w = velquin::platform::win32;
using velquin::wintest::programs_dir;
using velquin::wintest::TempDir;
using Kind = p::PipeReader::Chunk::Kind;
using namespace std::chrono_literals;

namespace {

std::filesystem::path standin() {
    // standin.exe lies among the test programs in programs_dir.
    return programs_dir() / L"standin.exe";
}

// Each argument is one step for standin.exe. Both outputs are piped so tests can read them apart.
p::SpawnRequest steps(std::vector<std::string> args) {
    p::SpawnRequest r;
    r.program = standin();
    r.args = std::move(args);
    r.pipe_stdout = true;
    r.pipe_stderr = true;
    return r;
}

// Reads with no deadline until a chunk is not Data, so it blocks until the child's end of the pipe
// closes.
std::string read_all(p::PipeReader& reader) {
    std::string all;
    std::array<char, 8192> buffer;
    for (;;) {
        const auto chunk = reader.read(buffer);
        if (chunk.kind != Kind::Data) return all;
        all.append(buffer.data(), chunk.size);
    }
}

// Reads up to and including the first line that holds `needle`.
std::string read_until(p::PipeReader& reader, std::string_view needle) {
    std::string all;
    std::array<char, 256> buffer;
    while (all.find(needle) == std::string::npos) {
        // Each read waits at most 20 s. On a timeout or end the loop stops and returns what
        // arrived, so a missing line fails the comparison instead of hanging.
        const auto chunk = reader.read(buffer, std::chrono::steady_clock::now() + 20s);
        if (chunk.kind != Kind::Data) break;
        all.append(buffer.data(), chunk.size);
    }
    return all;
}

}  // namespace

TEST(Win32CommandLine, QuotingTable) {
    struct Case {
        std::wstring arg, quoted;
    } cases[] = {
        {L"plain", L"plain"},
        {L"", L"\"\""},
        {L"two words", L"\"two words\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"C:\\dir\\", L"C:\\dir\\"},
        {L"C:\\my dir\\", L"\"C:\\my dir\\\\\""},
        {L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},
        {L"url.dll,FileProtocolHandler", L"url.dll,FileProtocolHandler"},
    };
    for (const auto& c : cases) {
        std::wstring line;
        w::append_quoted_argument(line, c.arg);
        EXPECT_EQ(line, c.quoted) << p::path_to_utf8_lossy(c.arg);
    }
    // The program path is quoted like any argument, and arguments are joined by single blanks.
    EXPECT_EQ(w::build_command_line(L"C:\\Program Files\\j\\java.exe", {L"-jar", L"a b.jar"}),
              L"\"C:\\Program Files\\j\\java.exe\" -jar \"a b.jar\"");
}

// The "args" step prints each following argument as [arg] on its own line. An exact match shows
// every argument, including the empty one, a lone blank and the shell characters, reached the
// child as written.
TEST(Win32Process, ArgumentsWithBlanksQuotesAndBackslashesRoundTrip) {
    const std::vector<std::string> args = {
        "two words",
        "\"quoted\"",
        "",
        "C:\\dir with blank\\",
        "tail\\\\\"q",
        "中文 題庫;|&<>^",
        "a\tb",
        "%PATH%",
        " ",
        "https://example.invalid/a?b=1&c=\"",
    };
    auto r = steps({"args"});
    r.args.insert(r.args.end(), args.begin(), args.end());
    auto run = p::run_captured(r);
    ASSERT_TRUE(run) << run.error();
    std::string expected;
    for (const auto& a : args) expected += "[" + a + "]\n";
    EXPECT_EQ(run->out, expected);
    EXPECT_EQ(run->exit_code, 0);
}

TEST(Win32Process, StdoutAndStderrArePipedApartWithTheExitCode) {
    // take_stdout hands the reader over once. Afterwards has_stdout is false and a second take
    // gives nothing. exit=3 makes wait() return 3.
    auto child = p::spawn(steps({"out=out", "err=err", "exit=3"}));
    ASSERT_TRUE(child) << child.error();
    auto out = child->take_stdout();
    auto err = child->take_stderr();
    ASSERT_TRUE(out && err);
    EXPECT_FALSE(child->has_stdout());
    EXPECT_FALSE(child->take_stdout());
    EXPECT_EQ(read_all(*out), "out\n");
    EXPECT_EQ(read_all(*err), "err\n");
    EXPECT_EQ(child->wait(), 3);
}

TEST(Win32Process, StartFailuresCarryTheSystemsDescription) {
    TempDir dir;
    velquin::wintest::write_file(dir / L"plain.exe", "not a program");
    struct Case {
        std::filesystem::path program;
        DWORD code;
    } cases[] = {
        {dir / L"missing.exe", ERROR_FILE_NOT_FOUND},
        {dir / L"plain.exe", ERROR_BAD_EXE_FORMAT},
    };
    for (const auto& c : cases) {
        auto r = steps({});
        r.program = c.program;
        auto child = p::spawn(r);
        ASSERT_FALSE(child) << c.program;
        EXPECT_EQ(child.error(), p::system_error_text(static_cast<int>(c.code))) << c.program;
    }
}

TEST(Win32Process, SetEnvReplacesTheInheritedVariableInAnyLetterCase) {
    SetEnvironmentVariableW(L"VELQUIN_T_INSTALL", L"inherited");
    SetEnvironmentVariableW(L"VELQUIN_T_KEEP", L"kept");
    auto r = steps({"env=VELQUIN_T_INSTALL", "env=VELQUIN_T_KEEP", "env=VELQUIN_T_NEW"});
    // The lower-case key must replace the inherited upper-case variable, because Windows
    // environment names ignore letter case. A variable not named in set_env is still inherited.
    // The test's own variables are removed before the assertions, so a failing ASSERT leaves none
    // behind.
    r.set_env = {{"velquin_t_install", "C:\\安装 目录"}, {"VELQUIN_T_NEW", "new"}};
    auto run = p::run_captured(r);
    SetEnvironmentVariableW(L"VELQUIN_T_INSTALL", nullptr);
    SetEnvironmentVariableW(L"VELQUIN_T_KEEP", nullptr);
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run->out,
              "VELQUIN_T_INSTALL=C:\\安装 目录\nVELQUIN_T_KEEP=kept\nVELQUIN_T_NEW=new\n");
}

TEST(Win32Process, SearchPathLooksInPathNotInTheCurrentFolder) {
    TempDir on_path, cwd;
    ASSERT_TRUE(CopyFileW(standin().c_str(), (on_path / L"velquin-tool.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(standin().c_str(), (cwd / L"velquin-cwd-tool.exe").c_str(), FALSE));
    // 32768 wide characters holds the largest environment variable value.
    wchar_t old_path[32768];
    const DWORD n = GetEnvironmentVariableW(L"PATH", old_path, 32768);
    const std::wstring path = on_path.path().wstring() + L";" + std::wstring(old_path, n);
    SetEnvironmentVariableW(L"PATH", path.c_str());
    wchar_t old_cwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, old_cwd);
    SetCurrentDirectoryW(cwd.path().c_str());

    p::SpawnRequest found;
    found.program = "velquin-tool";
    // With search_path, the name without extension is found on PATH. The same kind of name,
    // present only in the current folder, is refused with ERROR_FILE_NOT_FOUND. PATH and the
    // current folder are restored before asserting.
    found.search_path = true;
    found.args = {"out=found"};
    auto run = p::run_captured(found);
    p::SpawnRequest planted = found;
    planted.program = "velquin-cwd-tool.exe";
    auto refused = p::run_captured(planted);

    SetCurrentDirectoryW(old_cwd);
    SetEnvironmentVariableW(L"PATH", std::wstring(old_path, n).c_str());
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run->out, "found\n");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), p::system_error_text(ERROR_FILE_NOT_FOUND));
}

TEST(Win32Process, RunCapturedDrainsBothLargeOutputsAndGivesEmptyStdin) {
    // 1 MiB goes to each pipe, so both must be drained together. Otherwise the child could block
    // on one full pipe while the caller waits on the other. The "stdin" step prints the bytes it
    // read, and 0 shows stdin was given but empty. So out holds 1048576 bytes plus the 8 bytes of
    // "stdin:0\n".
    auto run = p::run_captured(steps({"bulk=1048576", "bulkerr=1048576", "stdin", "exit=7"}));
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run->out.size(), 1048576u + std::string("stdin:0\n").size());
    EXPECT_EQ(run->out.substr(1048576), "stdin:0\n");
    EXPECT_EQ(run->err.size(), 1048576u);
    EXPECT_EQ(run->exit_code, 7);
}

TEST(Win32Process, BackendStandInReadToItsPortLineThenTerminatedAndWaitedFor) {
    auto r = steps({"out=Starting", "err=[main] INFO", "out=Tomcat started on port 8080 (http)",
                    "sleep=60000"});
    auto child = p::spawn(r);
    ASSERT_TRUE(child) << child.error();
    auto out = child->take_stdout();
    auto err = child->take_stderr();
    const std::string seen = read_until(*out, "Tomcat started on port");
    EXPECT_EQ(seen, "Starting\nTomcat started on port 8080 (http)\n");
    // While the child still sleeps, try_wait succeeds with no exit code. After terminate, the exit
    // code is 1 from both wait and try_wait. The finished child's stdout then reports End, and
    // stderr still holds its one line.
    EXPECT_EQ(child->try_wait().value(), std::nullopt);
    EXPECT_TRUE(child->terminate());
    EXPECT_EQ(child->wait(), 1);
    EXPECT_EQ(child->try_wait().value(), 1);
    // A default Child has no process, so try_wait fails.
    EXPECT_FALSE(p::Child().try_wait().ok());  // nothing to ask about
    std::array<char, 64> buffer;
    EXPECT_EQ(out->read(buffer, std::chrono::steady_clock::now() + 5s).kind, Kind::End);
    EXPECT_EQ(read_all(*err), "[main] INFO\n");
}

// However its shell ends (here terminated outright), a tied child ends with it.
TEST(Win32Process, TiedChildEndsWithItsShell) {
    // The "tied=" step prints the tied child's process id on the first line, which substr(5) reads
    // after skipping "tied=". The tied child must still be running before the shell is terminated,
    // and must end within 20 s after. If it does not, it is terminated here so it does not outlive
    // the test.
    auto shell = p::spawn(steps({"tied=600000", "sleep=600000"}));
    ASSERT_TRUE(shell) << shell.error();
    auto out = shell->take_stdout();
    const std::string seen = read_until(*out, "\n");
    ASSERT_TRUE(seen.starts_with("tied=")) << seen;
    const DWORD id = static_cast<DWORD>(std::stoul(seen.substr(5)));
    HANDLE tied = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id);
    ASSERT_NE(tied, nullptr);
    EXPECT_EQ(WaitForSingleObject(tied, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(shell->terminate());
    EXPECT_EQ(shell->wait(), 1);
    const DWORD ended = WaitForSingleObject(tied, 20000);
    if (ended != WAIT_OBJECT_0) TerminateProcess(tied, 1);
    CloseHandle(tied);
    EXPECT_EQ(ended, static_cast<DWORD>(WAIT_OBJECT_0));
}

TEST(Win32Process, ExitWatchSeesTheEndOfAChildItDoesNotOwn) {
    auto child = p::spawn(steps({"sleep=200", "exit=4"}));
    ASSERT_TRUE(child) << child.error();
    // The watch waits on a handle of its own. Once it sees the end, try_wait reports exit code 4.
    auto watch = child->watch_exit();
    ASSERT_TRUE(watch) << watch.error();
    EXPECT_TRUE(watch->wait());
    EXPECT_EQ(child->try_wait().value(), 4);
    auto owned = p::spawn(steps({"sleep=600000"}));
    ASSERT_TRUE(owned);
    auto watch_owned = owned->watch_exit();
    ASSERT_TRUE(watch_owned);
    EXPECT_TRUE(owned->terminate());
    // The Child is replaced by an empty one, releasing the process, yet the watch still sees the
    // terminated child end.
    owned.value() = p::Child();  // released: the watch holds its own handle
    EXPECT_TRUE(watch_owned->wait());
}

TEST(Win32Process, ReadWaitsForTheDeadlineWhenNothingArrives) {
    auto child = p::spawn(steps({"sleep=30000"}));
    ASSERT_TRUE(child);
    auto out = child->take_stdout();
    std::array<char, 16> buffer;
    const auto start = std::chrono::steady_clock::now();
    // Nothing arrives during the 30 s sleep, so the read returns TimedOut only after its 300 ms
    // deadline. After terminate and wait, the pipe reports End.
    EXPECT_EQ(out->read(buffer, start + 300ms).kind, Kind::TimedOut);
    EXPECT_GT(std::chrono::steady_clock::now(), start + 300ms);
    // A deadline already passed times out at once.
    EXPECT_EQ(out->read(buffer, start).kind, Kind::TimedOut);
    child->terminate();
    child->wait();
    EXPECT_EQ(out->read(buffer, std::chrono::steady_clock::now() + 5s).kind, Kind::End);
}

TEST(Win32Process, ReadWithDeadlineReturnsDataAsItArrives) {
    auto child = p::spawn(steps({"sleep=200", "raw=hi", "sleep=30000"}));
    ASSERT_TRUE(child);
    auto out = child->take_stdout();
    std::array<char, 16> buffer;
    // Data comes back as soon as it arrives, well before the 20 s deadline: the two bytes of "hi",
    // with no line end.
    const auto chunk = out->read(buffer, std::chrono::steady_clock::now() + 20s);
    ASSERT_EQ(chunk.kind, Kind::Data);
    EXPECT_EQ(std::string(buffer.data(), chunk.size), "hi");
    child->terminate();
    child->wait();
}

TEST(Win32Process, AReleasedChildRunsOnToItsEnd) {
    std::optional<p::PipeReader> out;
    {
        // The Child is destroyed at the end of this block without wait or terminate. The process
        // still runs on, and its output reaches the reader kept outside the block.
        auto child = p::spawn(steps({"sleep=300", "out=finished"}));
        ASSERT_TRUE(child);
        out = child->take_stdout();
    }
    EXPECT_EQ(read_all(*out), "finished\n");
}

TEST(Win32Process, AChildGetsOnlyItsOwnHandles) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    // As a careless library might leave one behind.
    HANDLE leaky = CreateEventW(&inheritable, TRUE, FALSE, nullptr);
    ASSERT_NE(leaky, nullptr);
    const auto value = std::to_string(reinterpret_cast<std::intptr_t>(leaky));
    auto run = p::run_captured(steps({"handle=" + value}));
    CloseHandle(leaky);
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run->out, "closed\n");
}
