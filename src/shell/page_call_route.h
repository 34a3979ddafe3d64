#pragma once
// What every host does with a page call once its transport has it: the grant check on the
// engine's word about the caller, then the built-in groups or the application's handler.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "common/result.h"
#include "config/permissions.h"
#include "shell/shell.h"

namespace velquin::shell {

// The grant check for a call from the document whose own origin and address the engine
// reported (never what the page says). `page_host_origin` is the host's own page host;
// `backend_port` is the port of the backend this shell started, once known.
// Refused with "Command {} not allowed by ACL".
Result<void> check_page_call(const config::Permissions& permissions, std::string_view command,
                             std::string_view window_label, const char* origin, const char* url,
                             std::string_view page_host_origin,
                             std::optional<std::uint16_t> backend_port);

// "plugin:" names go to `built_in`; others to the application's handler, and a name it does
// not know is answered "Command {} not found".
void route_page_call(PageCall& call, const PageCommandHandler& handler,
                     const std::function<void(PageCall&)>& built_in);

// A call's answering channel: the first answer goes to `deliver` (from any thread, which
// carries it to the host's main thread), later ones are dropped.
class OnceChannel : public Responder::Channel {
  public:
    using Deliver = std::function<void(bool ok, Json value)>;
    explicit OnceChannel(Deliver deliver) : deliver_(std::move(deliver)) {}
    void answer(bool ok, Json value) override {
        if (answered_.exchange(true)) return;
        deliver_(ok, std::move(value));
    }

  private:
    Deliver deliver_;
    std::atomic<bool> answered_ = false;
};

}  // namespace velquin::shell
