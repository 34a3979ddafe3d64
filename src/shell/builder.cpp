// The builder's settings, the same for every host; each host has its own build().
#include <utility>

#include "shell/shell.h"

namespace velquin::shell {

Builder::Builder() = default;

Builder& Builder::page_command_handler(PageCommandHandler handler) {
    handler_ = std::move(handler);
    return *this;
}

Builder& Builder::setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
}

Builder& Builder::web_extension_dir(std::filesystem::path dir) {
    extension_dir_ = std::move(dir);
    return *this;
}

Builder& Builder::window_event(WindowEventHook hook) {
    window_hooks_.push_back(std::move(hook));
    return *this;
}

Builder& Builder::end_request(EndRequestHook hook) {
    end_hook_ = std::move(hook);
    return *this;
}

}  // namespace velquin::shell
