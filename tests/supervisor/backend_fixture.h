#pragma once
// A resource folder with a stand-in launcher script in place of the Java runtime.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "log_tail.h"
#include "supervisor/backend.h"
#include "supervisor/backend_launch.h"
#include "supervisor/backend_slot.h"
#include "support.h"

namespace velquin::test {

class BackendTest : public testing::Test {
  protected:
    void SetUp() override { supervisor::clear_last_backend_error(); }
    void TearDown() override {
        supervisor::kill_backend();
        supervisor::clear_last_backend_error();
    }

    // The launcher at <resource>/jre/bin/java runs `body`; an empty app.jar beside it.
    void launcher(std::string_view body) {
        write_script(dir / "jre" / "bin" / "java", body);
        write_file(dir / "app.jar", "");
    }

    Result<std::uint16_t> start(std::optional<std::string> marker = std::nullopt,
                                std::vector<std::string> extra = {},
                                std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
        return supervisor::launch_backend(supervisor::BackendStart{
            .resource_dir = dir.path(),
            .current_dir = std::nullopt,
            .extra_args = std::move(extra),
            .ready_marker = std::move(marker),
            .deadline = deadline,
        });
    }

    TempDir dir;
};

}  // namespace velquin::test
