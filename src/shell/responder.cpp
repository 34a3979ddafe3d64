/*
 * Passes a call's answer to its channel; a Responder without a channel drops both resolve and
 * reject.
 */
#include <string>
#include <utility>

#include "shell/shell.h"

namespace velquin::shell {

void Responder::resolve(Json value) const {
    if (channel_) channel_->answer(true, std::move(value));
}

void Responder::reject(std::string error) const {
    if (channel_) channel_->answer(false, Json(std::move(error)));
}

}  // namespace velquin::shell
