/*
 * Reads environment variables and locates the process's temporary folder, current folder and
 * executable. read_env tells apart an unset variable, one whose bytes are not valid UTF-8, and a
 * usable one; env_text treats the first two alike.
 */
#include "platform/env.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/fs.h"

namespace velquin::platform {

EnvValue read_env(std::string_view name) {
    const char* raw = ::getenv(std::string(name).c_str());
    if (raw == nullptr) return {};
    std::string value(raw);
    // Bytes that are not valid UTF-8 are reported as NotUnicode with no value, never passed on.
    if (!text::is_valid_utf8(value)) return {EnvState::NotUnicode, {}};
    return {EnvState::Set, std::move(value)};
}

std::optional<std::string> env_text(std::string_view name) {
    EnvValue v = read_env(name);
    if (v.state != EnvState::Set) return std::nullopt;
    return std::move(v.value);
}

std::filesystem::path temp_dir() {
    // Same rule as the C library: TMPDIR when non-empty, else /tmp.
    const char* raw = ::getenv("TMPDIR");
    if (raw != nullptr && *raw != '\0') return std::filesystem::path(raw);
    return std::filesystem::path("/tmp");
}

std::optional<std::filesystem::path> current_dir() {
    std::vector<char> buffer(PATH_MAX);
    // getcwd fails with ERANGE when the buffer is too short; the buffer then doubles until the
    // path fits, and any other error gives nothing.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
    return std::filesystem::path(buffer.data());
}

Result<std::filesystem::path> executable_path() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return make_error(system_error_text(errno));
        // readlink neither terminates the text nor reports truncation, so a result that fills the
        // buffer may be cut: n equal to PATH_MAX doubles the buffer and reads again.
        if (static_cast<std::size_t>(n) < buffer.size())
            return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(n)));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace velquin::platform
