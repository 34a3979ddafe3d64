// The image group: images held for the page under resource ids.
#include <functional>
#include <memory>
#include <string>

#include "shell/args.h"
#include "shell/bridge_texts.h"
#include "shell/builtin_groups.h"
#include "shell/image_codec.h"

namespace velquin::shell {
namespace {

// Encoded images are read whole; none that fits the decoded bound needs more.
constexpr std::size_t kMaxEncodedBytes = kMaxImageBytes;

// Hands a decoded image to the page. A failed decode rejects with its error; a good one is moved
// into a shared Image, and the call resolves with the resource id the table gives it under the
// asking owner.
void hold(BuiltinState& state, const ResourceOwner& owner, const Responder& respond,
          Result<Image> image) {
    if (!image) return respond.reject(image.error());
    auto held = std::make_shared<Image>(std::move(*image));
    respond.resolve(state.resources.add(owner, std::move(held)));
}

// Reading and decoding run on a worker, so a large or hostile image never holds up the page's
// other calls; only the id is handed out on the main thread, to the page that asked.
void hold_when_decoded(BuiltinState& state, const BuiltinCaller& caller, const PageCall& call,
                       std::function<Result<Image>()> decode) {
    // The worker reaches the host through a raw pointer but holds the state only weakly, so a
    // state freed while decoding runs is noticed on the main thread instead of being kept alive.
    BuiltinHost* host = &state.host;
    host->tasks().spawn([host, weak = state.weak_from_this(), asker = caller.owner,
                         respond = call.respond, decode = std::move(decode)] {
        // The result sits behind a shared pointer so that the main-thread job, which std::function
        // must be able to copy, carries it without copying the image.
        auto image = std::make_shared<Result<Image>>(decode());
        bool posted = host->run_on_main([weak, asker, respond, image] {
            auto alive = weak.lock();
            if (!alive) return respond.reject(texts::kWindowClosed);
            // The owner is checked again because the page may have moved on while the worker ran;
            // otherwise the id would land in a document that did not ask for it.
            if (!alive->host.shows(asker)) return respond.reject(texts::kNavigatedAway);
            hold(*alive, asker, respond, std::move(*image));
        });
        // When the main thread takes no more jobs, the call is rejected from the worker thread
        // itself.
        if (!posted) respond.reject("the application is exiting");
    });
}

void image_new(BuiltinState& state, const BuiltinCaller& caller, const PageCall& call) {
    auto width = read_u64(call, "width");
    if (!width) return call.respond.reject(width.error());
    auto height = read_u64(call, "height");
    if (!height) return call.respond.reject(height.error());
    // Width and height are checked before the pixels are read, so a bad size is refused without
    // taking the bytes.
    if (auto fits = check_image_size(*width, *height); !fits) {
        return call.respond.reject(fits.error());
    }
    auto rgba = read_bytes(call, "rgba", kMaxImageBytes);
    if (!rgba) return call.respond.reject(rgba.error());
    hold(state, caller.owner, call.respond, image_from_rgba(std::move(*rgba), *width, *height));
}

void image_from_bytes(BuiltinState& state, const BuiltinCaller& caller, const PageCall& call) {
    auto bytes = read_bytes(call, "bytes", kMaxEncodedBytes);
    if (!bytes) return call.respond.reject(bytes.error());
    // The bytes go behind a shared pointer so that every copy of the decode job shares one buffer.
    auto data = std::make_shared<std::vector<std::uint8_t>>(std::move(*bytes));
    hold_when_decoded(state, caller, call, [data] { return decode_image(*data); });
}

void image_from_path(BuiltinState& state, const BuiltinCaller& caller, const PageCall& call) {
    auto path = read_text(call, "path");
    if (!path) return call.respond.reject(path.error());
    // Both the file read and the decode run on the worker, and a read error is passed on as the
    // decode result.
    hold_when_decoded(state, caller, call, [path = *path]() -> Result<Image> {
        auto data = read_image_file(path);
        if (!data) return std::move(data).take_error();
        return decode_image(*data);
    });
}

}  // namespace

bool run_image_group(BuiltinState& state, const BuiltinCaller& caller, std::string_view name,
                     const PageCall& call) {
    if (name == "new") {
        image_new(state, caller, call);
    } else if (name == "from_bytes") {
        image_from_bytes(state, caller, call);
    } else if (name == "from_path") {
        image_from_path(state, caller, call);
    } else if (name == "rgba" || name == "size") {
        auto rid = read_u64(call, "rid");
        // A bad rid is turned into the same result type as the lookup so both failures share one
        // rejection path. The lookup is done under the caller's owner.
        auto image = rid ? state.resources.find_as<Image>(caller.owner, *rid, "an image")
                         : Result<std::shared_ptr<Image>>(std::move(rid).take_error());
        if (!image) {
            call.respond.reject(image.error());
        } else if (name == "rgba") {
            call.respond.resolve((*image)->rgba);
        } else {
            call.respond.resolve({{"width", (*image)->width}, {"height", (*image)->height}});
        }
    } else {
        // Unknown names return false and are left to the caller.
        return false;
    }
    return true;
}

}  // namespace velquin::shell
