/*
 * Collects each event a download emits: its name, its payload as JSON text, and its downloaded and
 * total counts, all read back as copies taken under one mutex.
 */
#pragma once
// Records the progress events a download sends.
#include <mutex>
#include <string>
#include <vector>

#include "updater/download.h"

namespace velquin::testing {

struct Progress {
    std::uint64_t downloaded = 0;
    std::uint64_t total = 0;
    bool operator==(const Progress&) const = default;
};

class RecordingEmitter {
  public:
    // The returned callback keeps this pointer, so the RecordingEmitter must outlive every call to
    // it.
    updater::EventEmitter emitter() {
        return [this](std::string_view event, shell::Json payload) {
            std::lock_guard guard(lock_);
            names_.emplace_back(event);
            texts_.push_back(payload.dump());
            // Every payload must hold both counts as unsigned numbers, or get throws inside the
            // callback.
            events_.push_back({payload["downloaded"].get<std::uint64_t>(),
                               payload["total"].get<std::uint64_t>()});
        };
    }
    std::vector<Progress> events() const {
        std::lock_guard guard(lock_);
        return events_;
    }
    std::vector<std::string> names() const {
        std::lock_guard guard(lock_);
        return names_;
    }
    std::vector<std::string> texts() const {
        std::lock_guard guard(lock_);
        return texts_;
    }

  private:
    // mutable so that the const getters can lock it.
    mutable std::mutex lock_;
    std::vector<std::string> names_;
    std::vector<std::string> texts_;
    std::vector<Progress> events_;
};

}  // namespace velquin::testing
