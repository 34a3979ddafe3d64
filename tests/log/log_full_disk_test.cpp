// The log on a file system that fills up in the middle of a line: a tiny tmpfs of the test's
// own (mounting needs root; skipped elsewhere).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/scratch_dir.h"
#include "log/log_location.h"
#include "log/log_sink.h"

namespace velquin::log {
namespace {

namespace fs = std::filesystem;

class TinyFileSystem {
  public:
    explicit TinyFileSystem(fs::path at) : path_(std::move(at)) {
        fs::create_directories(path_);
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k,mode=0700") == 0)
            mounted_ = true;
        else
            error_ = std::strerror(errno);
    }
    TinyFileSystem(const TinyFileSystem&) = delete;
    TinyFileSystem& operator=(const TinyFileSystem&) = delete;
    ~TinyFileSystem() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }
    const fs::path& path() const { return path_; }

    // Writes a file until the file system has no room left.
    void fill(const fs::path& file) const {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(512, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }

  private:
    fs::path path_;
    bool mounted_ = false;
    std::string error_;
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(LogOnAFullDisk, LinesAreWrittenWholeOrNotAtAll) {
    testing::ScratchDir dir;
    TinyFileSystem tiny(dir.path() / "tiny");
    if (!tiny.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << tiny.error();
    LogSink sink(
        [&] {
            return open_log_file_at({tiny.path(), platform::BaseFolder::AsGiven});
        },
        [] { return std::optional<std::uint64_t>(1797370829); });
    sink.write_line("first");
    tiny.fill(tiny.path() / "filler");
    // Lines of many lengths, so that one of them meets the end of the space inside itself.
    std::vector<std::string> written;
    for (int i = 0; i < 100; ++i) {
        written.push_back("line " + std::to_string(i) + " " +
                          std::string(static_cast<std::size_t>(i * 37 % 300), 'x'));
        sink.write_line(written.back());
    }
    // However the space ran out, what is in the file ends with a whole line.
    const std::string while_full = testing::read_all(tiny.path() / kLogFolderName / kLogFileName);
    ASSERT_FALSE(while_full.empty());
    EXPECT_EQ(while_full.back(), '\n');
    fs::remove(tiny.path() / "filler");
    std::vector<std::string> after;
    for (int i = 0; i < 3; ++i) {
        after.push_back("after " + std::to_string(i));
        sink.write_line(after.back());
    }

    const auto lines = lines_of(testing::read_all(tiny.path() / kLogFolderName / kLogFileName));
    const std::string stamp = "[1797370829] ";
    std::size_t torn = 0;
    for (const auto& line : lines) {
        ASSERT_TRUE(line.starts_with(stamp)) << line;
        const std::string message = line.substr(stamp.size());
        // A line is whole, or the fragment a full disk cut off; never two glued together.
        bool whole = message == "first";
        for (const auto& m : written) whole = whole || message == m;
        for (const auto& m : after) whole = whole || message == m;
        if (whole) continue;
        ++torn;
        bool fragment = false;
        for (const auto& m : written) fragment = fragment || m.starts_with(message);
        EXPECT_TRUE(fragment) << line;
    }
    EXPECT_EQ(torn, 0u) << "a line was cut where the disk filled";
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{stamp + "after 0", stamp + "after 1", stamp + "after 2"}));
}

}  // namespace
}  // namespace velquin::log
