/*
 * Exercises check_update_with against an nginx HttpServer, a raw socket server and a missing tool,
 * and asserts the exact result or error text of each. Each fixture test serves a body at one path
 * and passes its URL through setup_for, which pins the current version and the tool. A successful
 * answer is compared through its compact JSON dump, so field order and normalisation are part of
 * what is asserted. The flooding and slow-server cases measure bytes and time, to show that a body
 * that is too long or too slow is cut off.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "http_server.h"
#include "updater/check.h"

namespace velquin::updater {
namespace {

// Every newer or not-newer case below is judged against the current version 0.1.20.
UpdateCheckSetup setup_for(std::string url) {
    return {.manifest_url = std::move(url), .download_tool = "curl", .current_version = "0.1.20"};
}

class CheckUpdate : public ::testing::Test {
  protected:
    // Without a running server, each test would fail later at the connection stage. Asserting here
    // stops it early with a clear cause.
    void SetUp() override { ASSERT_TRUE(server_.running()); }

    // Serves the body as the manifest and checks it.
    Result<shell::Json> check(std::string_view body) {
        server_.put("/updates/latest.json", body);
        return check_update_with(setup_for(server_.url("/updates/latest.json")));
    }

    // Paths under /crawl/ get nginx limit_rate 8, which is 8 bytes per second.
    testing::HttpServer server_{{{"/crawl/", "8"}}};
};

TEST_F(CheckUpdate, AnswersANewerManifestInRecordOrder) {
    // In each pair, the body comes first and its expected dump second. The answer lists version,
    // url, sha256, size and notes in that order. It fills in size 0 and notes null when they are
    // absent. It trims and lower-cases sha256, including the non-ASCII letter, but leaves url
    // untouched. Unknown fields are dropped. A positional array of three or five elements is
    // accepted.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"sha256":" ABCDEF0123 ","other":[1],"url":" http://h/a.exe ","version":"0.1.21"})",
         R"({"version":"0.1.21","url":" http://h/a.exe ","sha256":"abcdef0123","size":0,"notes":null})"},
        {R"({"version":"0.1.20.1","url":"u","sha256":"\u00c4B\t","size":5,"notes":"新版"})",
         R"({"version":"0.1.20.1","url":"u","sha256":"äb","size":5,"notes":"新版"})"},
        {R"(["0.1.20-1","u","h"])",
         R"({"version":"0.1.20-1","url":"u","sha256":"h","size":0,"notes":null})"},
        {R"(["v0.1.21","u","h",9,"n"])",
         R"({"version":"v0.1.21","url":"u","sha256":"h","size":9,"notes":"n"})"},
    };
    for (const auto& [body, answer] : cases) {
        SCOPED_TRACE(body);
        const auto checked = check(body);
        ASSERT_TRUE(checked.ok()) << checked.error();
        // Indent -1 gives a single line, and false keeps non-ASCII text as raw UTF-8, so 新版
        // compares byte for byte.
        EXPECT_EQ(checked->dump(-1, ' ', false), answer);
    }
}

TEST_F(CheckUpdate, AnswersNullWhenNotNewer) {
    // Equal, a pre-release of the same version, numerically lower, unparsable and empty versions
    // all give null rather than an error. 0.1.3 counts as older than 0.1.20 even though it sorts
    // later as a string.
    for (const std::string version : {"0.1.20", "0.1.20-beta", "0.1.3", "abc", ""}) {
        const auto checked = check(R"({"version":")" + version + R"(","url":"u","sha256":"h"})");
        ASSERT_TRUE(checked.ok()) << version << ": " << checked.error();
        EXPECT_TRUE(checked->is_null()) << version;
    }
}

TEST_F(CheckUpdate, ReportsFaultsOfTheBody) {
    const std::pair<std::string, std::string> cases[] = {
        {"null",
         "更新清单格式错误：invalid type: null, expected struct UpdateManifest at line 1 column 4"},
        {" \n ", "更新清单格式错误：EOF while parsing a value at line 2 column 1"},
        {R"({"version":"1","url":"u","sha256":"h"}{"a":1})",
         "更新清单格式错误：trailing characters at line 1 column 39"},
        {R"(["1","u"])",
         "更新清单格式错误：invalid length 2, expected struct UpdateManifest with 5 elements at "
         "line 1 column 9"},
        {R"(["0.2","u","h",1,"n",2])", "更新清单格式错误：trailing characters at line 1 column 22"},
        {"{\"version\":\"0.2\xff\"}", "更新服务器返回了非文本内容"},
    };
    for (const auto& [body, error] : cases) {
        SCOPED_TRACE(body);
        const auto checked = check(body);
        ASSERT_FALSE(checked.ok());
        EXPECT_EQ(checked.error(), error);
    }
}

TEST_F(CheckUpdate, AServerFaultIsAConnectionFailure) {
    // A path missing on the server and a refused loopback port 1 produce the same error text.
    const auto missing = check_update_with(setup_for(server_.url("/updates/none.json")));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "连接更新服务器失败");

    const auto closed = check_update_with(setup_for("http://127.0.0.1:1/updates/latest.json"));
    ASSERT_FALSE(closed.ok());
    EXPECT_EQ(closed.error(), "连接更新服务器失败");
}

TEST_F(CheckUpdate, GivesUpOnAServerSlowerThanTenSeconds) {
    // 8 bytes a second: the manifest would take about 40 seconds.
    server_.put(
        "/crawl/latest.json",
        R"({"version":"0.2","url":"http://h/a","sha256":"h","notes":"0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"})");
    // At least 9 s shows the tool was not stopped early. Under 30 s shows it did not wait out the
    // roughly 40 s body.
    const auto started = std::chrono::steady_clock::now();
    const auto checked = check_update_with(setup_for(server_.url("/crawl/latest.json")));
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error(), "连接更新服务器失败");
    EXPECT_GE(took, std::chrono::seconds(9));
    EXPECT_LT(took, std::chrono::seconds(30));
}

// Answers one request with a body that does not end (or ends only after 1.5 GB), and counts
// what it could send before the other side went away.
class FloodingServer {
  public:
    // Binding port 0 lets the kernel pick, and getsockname reads the port back. On any failure,
    // port_ stays 0 and no thread starts, so the check simply fails to connect.
    explicit FloodingServer(bool announce_length) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, announce_length] { serve(announce_length); });
    }
    ~FloodingServer() {
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/m.json"; }
    std::uint64_t sent() const { return sent_; }

  private:
    void serve(bool announce_length) {
        const int peer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) return;
        std::string request;
        char buffer[4096];
        // Reads until the blank line that ends the request headers, or until the peer closes.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        const std::string head = announce_length
                                     ? "HTTP/1.1 200 OK\r\nContent-Length: 1500000000\r\n\r\n"
                                     : "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        const std::string blanks(64 * 1024, ' ');
        const std::string piece = announce_length ? blanks : "10000\r\n" + blanks + "\r\n";
        // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE in the test
        // process.
        bool open = ::send(peer, head.data(), head.size(), MSG_NOSIGNAL) > 0;
        // The 1.5 GB cap also ends the chunked case if the client never stops reading.
        while (open && sent_ < 1'500'000'000) {
            const ssize_t n = ::send(peer, piece.data(), piece.size(), MSG_NOSIGNAL);
            open = n > 0;
            if (open) sent_ += static_cast<std::uint64_t>(n);
        }
        ::close(peer);
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    // Atomic because the serving thread writes it while the test thread reads it through sent().
    std::atomic<std::uint64_t> sent_{0};
};

TEST(CheckUpdateBody, LongerThanTheLimitIsAFailureAndIsNotKept) {
    for (const bool announce_length : {true, false}) {
        SCOPED_TRACE(announce_length ? "1.5 GB announced" : "endless");
        std::uint64_t sent = 0;
        {
            FloodingServer server(announce_length);
            const auto checked = check_update_with(setup_for(server.url()));
            ASSERT_FALSE(checked.ok());
            EXPECT_EQ(checked.error(), "连接更新服务器失败");
            sent = server.sent();
        }
        // The tool is stopped once the limit is passed: what it was sent stays near the limit
        // (plus the buffers on the way), far from what it would take in ten seconds.
        std::printf("sent before the tool was stopped: %llu bytes\n",
                    static_cast<unsigned long long>(sent));
        // The lower bound shows the limit was actually reached. The upper bound, 64 times the
        // limit, leaves room for socket and pipe buffers while ruling out ten seconds of reading.
        EXPECT_GT(sent, kManifestBodyLimit);
        EXPECT_LT(sent, 64u * kManifestBodyLimit);
    }
}

TEST(CheckUpdateTool, ThatCannotStartIsReported) {
    UpdateCheckSetup setup = setup_for("http://127.0.0.1:1/updates/latest.json");
    // Only the tool name is wrong. The expected prefix still names curl rather than the configured
    // tool, and the size check requires detail after it.
    setup.download_tool = "velquin-no-such-tool";
    const auto checked = check_update_with(setup);
    ASSERT_FALSE(checked.ok());
    EXPECT_TRUE(checked.error().starts_with("无法启动 curl：")) << checked.error();
    EXPECT_GT(checked.error().size(), std::string_view("无法启动 curl：").size());
}

}  // namespace
}  // namespace velquin::updater
