#pragma once
// The core of start_backend, with everything a test must vary as a parameter.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace velquin::supervisor {

inline constexpr std::chrono::seconds kStartDeadline{45};
inline constexpr std::chrono::seconds kRestoreDeadline{150};

struct BackendStart {
    std::filesystem::path resource_dir;
    std::optional<std::filesystem::path> current_dir;  // none: no third candidate
    std::vector<std::string> extra_args;
    std::optional<std::string> ready_marker;
    std::chrono::steady_clock::duration deadline = kStartDeadline;  // after the hand-over
};

Result<std::uint16_t> launch_backend(const BackendStart& start);

}  // namespace velquin::supervisor
