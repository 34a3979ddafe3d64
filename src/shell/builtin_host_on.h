#pragma once
// The part of a host's BuiltinHost that every host's application state answers alike.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "shell/builtin_host.h"

namespace velquin::shell {

// `State` is the host's HostState.
template <class State>
class BuiltinHostOn : public BuiltinHost {
  public:
    explicit BuiltinHostOn(State& app) : app_(app) {}

    const config::AppContext& context() const override { return app_.context; }
    TaskPool& tasks() override { return app_.tasks; }
    bool run_on_main(std::function<void()> job) override {
        return app_.run_on_main(std::move(job));
    }
    std::vector<std::string> window_labels() const override {
        std::vector<std::string> labels;
        for (const auto& [label, record] : app_.windows()) labels.push_back(label);
        return labels;
    }

  protected:
    State& app_;
};

}  // namespace velquin::shell
