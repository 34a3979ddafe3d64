/*
 * Drives download_update_with through its outcomes: full download with progress, resume, an
 * already complete file, hash mismatch, cancel, server faults, stalls, a full disk, refused input,
 * entries planted at the target, and tools that cannot start. The fixture serves the same 300 KiB
 * of seeded random bytes at a throttled /slow/ path and an unthrottled /files/ path. It takes
 * their SHA-256 from the system tool and builds each DownloadSetup from shared members, so a test
 * changes tools_, cancelled_ or the request before calling setup(). Results are judged by the
 * error text, the file at installer_path(temp, "0.2.0"), the recorded events and whether verified_
 * still vouches for that file.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <random>
#include <thread>

#include "http_server.h"
#include "planted.h"
#include "platform/fs.h"
#include "recording_emitter.h"
#include "scratch_dir.h"
#include "updater/download.h"
#include "updater/hash.h"
#include "updater/installer_files.h"

namespace velquin::updater {
namespace {

using namespace std::chrono_literals;
using testing::Progress;

// These error texts are compared verbatim. kFailed is expected for server faults, stalls and
// tool-state failures, the cases where a partial file stays.
constexpr std::string_view kMismatch = "下载文件校验失败（SHA256 不匹配），请重试";
constexpr std::string_view kFailed =
    "下载失败，请检查网络后重试（已下载部分已保留，可直接重试续传）";

std::string random_bytes(std::size_t size) {
    // The fixed seed makes the content, and so its hash, the same on every run.
    std::mt19937 generator(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator());
    return bytes;
}

std::string sha256_of(const std::filesystem::path& file) {
    const auto hash = hash_file(platform::system_tools(), file);
    // Gives an empty string when the tool fails or reports no file. SetUp's 64-character check
    // turns that into a failure.
    return hash.ok() && *hash ? **hash : std::string();
}

// A loopback server that takes every connection, sends `opening` and then nothing more,
// holding the connection open until it is destroyed.
class StalledServer {
  public:
    // Binds port 0 on loopback. A backlog of 8 lets several connection attempts queue.
    explicit StalledServer(std::string opening) : opening_(std::move(opening)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        accepting_ = std::thread([this] {
            for (;;) {
                const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection < 0) return;
                (void)::write(connection, opening_.data(), opening_.size());
                // Kept open rather than closed, so the client sees a silent peer instead of end of
                // stream. Only this thread touches the vector until the destructor's join.
                connections_.push_back(connection);
            }
        });
    }
    StalledServer(const StalledServer&) = delete;
    StalledServer& operator=(const StalledServer&) = delete;
    // Shutdown makes accept4 fail so the thread returns. The join happens before connections_ is
    // read, which is why it needs no lock.
    ~StalledServer() {
        ::shutdown(listener_, SHUT_RDWR);
        if (accepting_.joinable()) accepting_.join();
        ::close(listener_);
        for (const int c : connections_) ::close(c);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/setup.exe"; }

  private:
    std::string opening_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread accepting_;
    std::vector<int> connections_;
};

class DownloadUpdate : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.running());
        // served_ is the file nginx sends for /slow/. Its hash is the expected sha256 of every
        // request, and 64 characters confirm the tool ran.
        served_ = server_.put("/slow/setup.exe", content_);
        server_.put("/files/setup.exe", content_);
        sha256_ = sha256_of(served_);
        ASSERT_EQ(sha256_.size(), 64u);
    }

    DownloadSetup setup() {
        // Built on each call, so changes a test makes to tools_ or cancelled_ before calling it
        // are used.
        return {.temp_dir = temp_.path(),
                .tools = tools_,
                .slot = slot_,
                .cancelled = cancelled_,
                .verified = verified_,
                .emit = events_.emitter()};
    }

    DownloadRequest request(std::string path) const {
        // The declared size is the full content, and the version 0.2.0 together with temp_ fixes
        // the target path.
        return {server_.url(path), sha256_, content_.size(), "0.2.0"};
    }

    std::filesystem::path target() const { return installer_path(temp_.path(), "0.2.0"); }

    // 300 KiB is 307200 bytes. At /slow/'s 200k per second it takes about 1.5 s, long enough for
    // several progress events and for the cancel test to catch it mid-download.
    const std::string content_ = random_bytes(300 * 1024);
    testing::HttpServer server_{{{"/slow/", "200k"}}};
    testing::ScratchDir temp_;
    platform::SystemTools tools_ = platform::system_tools();
    DownloadChildSlot slot_;
    std::atomic<bool> cancelled_{false};
    VerifiedInstallers verified_;
    testing::RecordingEmitter events_;
    std::filesystem::path served_;
    std::string sha256_;
};

TEST_F(DownloadUpdate, DownloadsReportsProgressAndVerifies) {
    const auto downloaded = download_update_with(setup(), request("/slow/setup.exe"));
    ASSERT_TRUE(downloaded.ok()) << downloaded.error();
    EXPECT_EQ(testing::read_all(target()), content_);
    EXPECT_TRUE(verified_.unchanged(target()));

    const auto events = events_.events();
    ASSERT_GE(events.size(), 3u);  // at 200 KiB/s the 300 KiB take more than one cycle
    // The first event reports 0 of the total before any byte arrives, and the last reports
    // completion.
    EXPECT_EQ(events.front(), (Progress{0, content_.size()}));
    EXPECT_EQ(events.back(), (Progress{content_.size(), content_.size()}));
    for (std::size_t i = 1; i < events.size(); ++i) {
        EXPECT_LE(events[i - 1].downloaded, events[i].downloaded);
        EXPECT_EQ(events[i].total, content_.size());
    }
    for (const auto& name : events_.names()) EXPECT_EQ(name, "marvo://update-progress");
    // 307200 is 300 × 1024, sent as JSON with downloaded and total.
    EXPECT_EQ(events_.texts().back(), R"({"downloaded":307200,"total":307200})");
}

TEST_F(DownloadUpdate, ResumesAPartialFileFromItsEnd) {
    // A prefix unlike the served one: only a download continued from its end gives this file.
    const std::size_t partial = 100 * 1024;
    const std::string resumed = std::string(partial, '\0') + content_.substr(partial);
    ASSERT_TRUE(platform::write_whole_file(target(), resumed.substr(0, partial)).ok());
    const auto reference = temp_.path() / "reference";
    ASSERT_TRUE(platform::write_whole_file(reference, resumed).ok());
    auto request_resumed = request("/slow/setup.exe");
    // The expected hash is that of the mixed file, so a full re-download of the served bytes would
    // fail verification.
    request_resumed.sha256 = sha256_of(reference);

    const auto downloaded = download_update_with(setup(), request_resumed);
    ASSERT_TRUE(downloaded.ok()) << downloaded.error();
    EXPECT_EQ(testing::read_all(target()), resumed);
    const auto events = events_.events();
    ASSERT_GE(events.size(), 2u);
    // Progress starts at the 102400 bytes already present, not at 0.
    EXPECT_EQ(events.front(), (Progress{partial, content_.size()}));
}

TEST_F(DownloadUpdate, AnExpectedHashInUpperCaseWithBlanksMatches) {
    auto uppercase_padded = request("/files/setup.exe");
    for (char& c : uppercase_padded.sha256) c = static_cast<char>(std::toupper(c));
    // The test expects the hash to be accepted after trimming and lower-casing.
    uppercase_padded.sha256 = " \t" + uppercase_padded.sha256 + "\n";
    const auto downloaded = download_update_with(setup(), uppercase_padded);
    ASSERT_TRUE(downloaded.ok()) << downloaded.error();
}

TEST_F(DownloadUpdate, AFileAlreadyCompleteIsOnlyVerified) {
    ASSERT_TRUE(platform::write_whole_file(target(), content_).ok());
    auto nowhere = request("/files/setup.exe");
    nowhere.url = "http://127.0.0.1:1/setup.exe";  // fails were it fetched
    ASSERT_TRUE(download_update_with(setup(), nowhere).ok());
    // A single event at full size shows no transfer was attempted.
    EXPECT_EQ(events_.events(), (std::vector<Progress>{{content_.size(), content_.size()}}));
    EXPECT_TRUE(verified_.unchanged(target()));
}

TEST_F(DownloadUpdate, AWrongHashDeletesTheFile) {
    auto wrong = request("/files/setup.exe");
    wrong.sha256 = std::string(64, 'a');
    const auto downloaded = download_update_with(setup(), wrong);
    ASSERT_FALSE(downloaded.ok());
    EXPECT_EQ(downloaded.error(), kMismatch);
    // After a mismatch the file is gone and no longer counts as verified, so the retry below
    // starts from zero.
    EXPECT_FALSE(platform::entry_exists(target()));
    EXPECT_FALSE(verified_.unchanged(target()));

    // The next call downloads it anew.
    ASSERT_TRUE(download_update_with(setup(), request("/files/setup.exe")).ok());
    EXPECT_EQ(testing::read_all(target()), content_);
}

TEST_F(DownloadUpdate, AnEmptyExpectedHashNeverMatches) {
    auto empty = request("/files/setup.exe");
    // Only blanks: the test expects this to be trimmed to empty and never match any file.
    empty.sha256 = "  ";
    const auto downloaded = download_update_with(setup(), empty);
    ASSERT_FALSE(downloaded.ok());
    EXPECT_EQ(downloaded.error(), kMismatch);
}

TEST_F(DownloadUpdate, SizeZeroWithoutAFileFailsVerification) {
    auto no_size = request("/files/setup.exe");
    no_size.size = 0;
    const auto downloaded = download_update_with(setup(), no_size);
    ASSERT_FALSE(downloaded.ok());
    EXPECT_EQ(downloaded.error(), kMismatch);
    // Like the already-complete case, there is one event {size, size}, here {0, 0}, and no fetch.
    // Verifying a file that does not exist then fails.
    EXPECT_EQ(events_.events(), (std::vector<Progress>{{0, 0}}));
    EXPECT_FALSE(platform::entry_exists(target()));
}

TEST_F(DownloadUpdate, CancelStopsTheToolAndKeepsThePartialFile) {
    cancel_download(slot_, cancelled_);  // an earlier cancel has no effect on this download
    auto running = std::async(std::launch::async, [&] {
        return download_update_with(setup(), request("/slow/setup.exe"));
    });
    const auto give_up = std::chrono::steady_clock::now() + 5s;
    // Waits up to 5 s for the first bytes on disk, so the cancel lands mid-download rather than
    // before the tool starts.
    while (platform::file_length(target()).value_or(0) == 0 &&
           std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(10ms);
    }

    const auto cancelled_at = std::chrono::steady_clock::now();
    cancel_download(slot_, cancelled_);
    // The cancel must end the call within 5 s. The printed time is only for inspection.
    ASSERT_EQ(running.wait_for(5s), std::future_status::ready);
    const auto answered_after = std::chrono::steady_clock::now() - cancelled_at;
    const auto answer = running.get();
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "下载已取消");
    std::printf("cancel answered after %lld ms\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(answered_after).count()));

    const auto kept = platform::file_length(target()).value_or(0);
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, content_.size());
    std::this_thread::sleep_for(500ms);  // the tool is gone: the file no longer grows
    EXPECT_EQ(platform::file_length(target()).value_or(0), kept);
    const auto events = events_.events();
    ASSERT_FALSE(events.empty());
    EXPECT_LT(events.back().downloaded, content_.size());  // no final event
    // The slot no longer holds the child once the tool has been stopped.
    EXPECT_FALSE(slot_.child);
}

TEST_F(DownloadUpdate, AServerFaultKeepsThePartialFile) {
    ASSERT_TRUE(platform::write_whole_file(target(), "part").ok());
    const auto downloaded = download_update_with(setup(), request("/files/missing.exe"));
    ASSERT_FALSE(downloaded.ok());
    EXPECT_EQ(downloaded.error(), kFailed);
    // A path missing on the server leaves the existing 4-byte partial file untouched for a later
    // resume.
    EXPECT_EQ(testing::read_all(target()), "part");
}

TEST_F(DownloadUpdate, AStalledServerFailsTheDownloadOnceNoByteCameForTheLimit) {
    // One server is silent from connect. The other sends headers and 1000 of the 307200 body
    // bytes, then stops.
    struct Case {
        const char* name;
        std::string opening;
    } cases[] = {
        {"accepts and sends nothing", ""},
        {"stops in the middle of the body",
         "HTTP/1.1 200 OK\r\nContent-Length: 307200\r\n\r\n" + std::string(1000, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, so each case starts without a partial file.
        platform::remove_file(target());
        StalledServer server(c.opening);
        auto stalled = request("/files/setup.exe");
        stalled.url = server.url();
        auto with_limit = setup();
        // A 2 s limit should end each case long before the 30 s wait below.
        with_limit.stall_limit = 2s;
        const auto started = std::chrono::steady_clock::now();
        auto running = std::async(std::launch::async,
                                  [&] { return download_update_with(with_limit, stalled); });
        const bool answered = running.wait_for(30s) == std::future_status::ready;
        // Cancels before get(), so a download that never answers cannot block the test forever.
        // The assertion after it then reports the hang.
        if (!answered) cancel_download(slot_, cancelled_);
        const auto answer = running.get();
        ASSERT_TRUE(answered) << "the download waited on a server that sends nothing";
        std::printf("stalled download answered after %lld ms\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - started)
                                               .count()));
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error(), kFailed);
        EXPECT_FALSE(slot_.child);
    }
}

TEST_F(DownloadUpdate, AFullDiskIsSaidAndThePartialFileRemoved) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
    const auto small = temp_.path() / "small";
    std::filesystem::create_directory(small);
    // A 64 KiB tmpfs cannot hold the 300 KiB installer, so writing runs out of space.
    ASSERT_EQ(::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k,mode=0700"), 0);
    auto on_small = setup();
    on_small.temp_dir = small;
    const auto downloaded = download_update_with(on_small, request("/files/setup.exe"));
    // Checked before unmounting, because MNT_DETACH takes the tmpfs away and any file left on it.
    // The unmount also comes before every ASSERT, so a failed check cannot leave the mount behind.
    const bool left = platform::entry_exists(installer_path(small, "0.2.0"));
    ::umount2(small.c_str(), MNT_DETACH);
    ASSERT_FALSE(downloaded.ok());
    EXPECT_EQ(downloaded.error(), "下载失败：磁盘空间不足，请清理磁盘后重试");
    EXPECT_FALSE(left);
}

TEST_F(DownloadUpdate, RefusesPageInputBeforeAnythingRuns) {
    // Each case has one bad field: a version with a path separator, quote or ampersand, a non-HTTP
    // scheme, a string beginning with a dash, or a URL with a [ ] or { } pattern.
    const std::pair<DownloadRequest, std::string> cases[] = {
        {{server_.url("/files/setup.exe"), sha256_, 10, "../0.2.0"}, "版本号含有不允许的字符"},
        {{server_.url("/files/setup.exe"), sha256_, 10, "0.2\" & x"}, "版本号含有不允许的字符"},
        {{"file:///etc/passwd", sha256_, 10, "0.2.0"}, "下载地址必须以 http:// 或 https:// 开头"},
        {{"-K/etc/passwd", sha256_, 10, "0.2.0"}, "下载地址必须以 http:// 或 https:// 开头"},
        // The download tool would fetch each address of the pattern.
        {{server_.url("/files/setup[1-2].exe"), sha256_, 10, "0.2.0"},
         "下载地址必须以 http:// 或 https:// 开头"},
        {{server_.url("/files/{setup,other}.exe"), sha256_, 10, "0.2.0"},
         "下载地址必须以 http:// 或 https:// 开头"},
    };
    cancelled_ = true;
    for (const auto& [bad, error] : cases) {
        const auto refused = download_update_with(setup(), bad);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error(), error);
    }
    EXPECT_TRUE(cancelled_);  // not even the flag was touched
    EXPECT_TRUE(events_.events().empty());
    // An empty temp folder shows no partial or installer file was created.
    EXPECT_TRUE(std::filesystem::is_empty(temp_.path()));
}

TEST_F(DownloadUpdate, WhatWasPlantedAtTheInstallersPlaceIsReplacedNotWrittenThrough) {
    for (const testing::Planted& c : {testing::kLinkToOurs, testing::kSecondName, testing::kFifo}) {
        SCOPED_TRACE(c.name);
        testing::ScratchDir elsewhere;
        const auto victim = elsewhere.path() / "profile";
        ASSERT_TRUE(platform::write_whole_file(victim, "victim").ok());
        // Plants an entry at the installer path tied to victim. The download must leave a fresh
        // file there and victim unchanged.
        c.plant(target(), victim);
        const auto downloaded = download_update_with(setup(), request("/files/setup.exe"));
        ASSERT_TRUE(downloaded.ok()) << downloaded.error();
        EXPECT_EQ(testing::read_all(target()), content_);
        EXPECT_EQ(testing::read_all(victim), "victim");
        EXPECT_TRUE(verified_.unchanged(target()));
        // Removed so the next planted case starts from an empty target.
        platform::remove_file(target());
    }
}

TEST_F(DownloadUpdate, AToolWhoseStateCannotBeAskedEndsTheDownloadAsFailed) {
    // With SIGCHLD ignored the system reaps the tool itself: once it has ended, asking about
    // it fails.
    testing::ScratchDir bin;
    const auto tool = bin.path() / "download-tool";
    // The substitute tool exits at once without writing anything.
    ASSERT_TRUE(platform::write_whole_file(tool, "#!/bin/sh\nexit 0\n").ok());
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    tools_.download = tool.string();
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    // The previous disposition is saved and restored before any ASSERT, because SIGCHLD handling
    // is process-wide and would affect later tests.
    ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &previous), 0);
    auto running = std::async(std::launch::async, [&] {
        return download_update_with(setup(), request("/files/setup.exe"));
    });
    // A 20 s bound with cancel as a fallback, so a download that keeps polling cannot hang the
    // test.
    const bool answered = running.wait_for(20s) == std::future_status::ready;
    if (!answered) cancel_download(slot_, cancelled_);
    const auto answer = running.get();
    ::sigaction(SIGCHLD, &previous, nullptr);
    ASSERT_TRUE(answered) << "the download polled on";
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), kFailed);
    EXPECT_FALSE(slot_.child);
}

TEST_F(DownloadUpdate, ToolsThatCannotStartAreReported) {
    tools_.download = "velquin-no-such-tool";
    const auto no_download = download_update_with(setup(), request("/files/setup.exe"));
    ASSERT_FALSE(no_download.ok());
    EXPECT_TRUE(no_download.error().starts_with("无法启动下载：")) << no_download.error();

    tools_ = platform::system_tools();
    tools_.hash = "velquin-no-such-tool";
    // A missing download tool fails before the transfer. A missing hash tool fails only after it,
    // which is why the file then holds the full content.
    const auto no_hash = download_update_with(setup(), request("/files/setup.exe"));
    ASSERT_FALSE(no_hash.ok());
    EXPECT_TRUE(no_hash.error().starts_with("无法启动校验：")) << no_hash.error();
    EXPECT_EQ(testing::read_all(target()), content_);  // kept for the next call
    // The file was never hashed, so it is not counted as verified.
    EXPECT_FALSE(verified_.unchanged(target()));
}

}  // namespace
}  // namespace velquin::updater
