// The image group: images held for the page under resource ids.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "shell/args.h"
#include "shell/gtk/app_state.h"
#include "shell/gtk/page_resources.h"
#include "shell/gtk/pixbuf.h"
#include "shell/image.h"

namespace velquin::shell {
namespace {

// Encoded images are read whole; none that fits the decoded bound needs more.
constexpr std::size_t kMaxEncodedBytes = kMaxImageBytes;

// A failed image is rejected without storing anything. A good one is stored as a shared image
// under the caller's current owner, and the page receives the resource id that add returns.
void hold(BridgeState& bridge, const Caller& caller, const Responder& respond,
          Result<Image> image) {
    if (!image) return respond.reject(image.error());
    auto held = std::make_shared<Image>(std::move(*image));
    respond.resolve(bridge.resources.add(owner_of(bridge, caller), std::move(held)));
}

// Reading and decoding run on a worker, so a large or hostile image never holds up the page's
// other calls; only the id is handed out on the main thread, to the page that asked.
void hold_when_decoded(BridgeState& bridge, const Caller& caller, const PageCall& call,
                       std::function<Result<Image>()> decode) {
    // The worker captures the raw app pointer, a weak bridge pointer and the owner at request
    // time; the owner is taken now, on the main thread, for comparison at delivery.
    AppState* app = bridge.app;
    app->tasks.spawn([app, weak = bridge.weak_from_this(), caller, asker = owner_of(bridge, caller),
                      respond = call.respond, decode = std::move(decode)] {
        // The result is held through a shared pointer so the main-thread closure stays copyable
        // while the decoded image exists only once.
        auto image = std::make_shared<Result<Image>>(decode());
        bool posted = app->run_on_main([weak, caller, asker, respond, image] {
            auto state = weak.lock();
            if (!state) return respond.reject("the window was closed");
            // If the page navigated while the image was decoding, the owner now differs from the
            // one that asked, and handing it an id would store the image for a different document.
            if (owner_of(*state, caller) != asker) {
                return respond.reject("the calling page has navigated away");
            }
            hold(*state, caller, respond, std::move(*image));
        });
        // run_on_main returns false when the main loop no longer takes work; the reply is then
        // sent from the worker.
        if (!posted) respond.reject("the application is exiting");
    });
}

// The width and height are checked before the pixels are read, so an oversized size is refused
// without taking the bytes. Raw RGBA needs no decoding and is stored at once, on the main thread.
void image_new(BridgeState& bridge, const Caller& caller, const PageCall& call) {
    auto width = read_u64(call, "width");
    if (!width) return call.respond.reject(width.error());
    auto height = read_u64(call, "height");
    if (!height) return call.respond.reject(height.error());
    if (auto fits = check_image_size(*width, *height); !fits) {
        return call.respond.reject(fits.error());
    }
    auto rgba = read_bytes(call, "rgba", kMaxImageBytes);
    if (!rgba) return call.respond.reject(rgba.error());
    hold(bridge, caller, call.respond, image_from_rgba(std::move(*rgba), *width, *height));
}

void image_from_bytes(BridgeState& bridge, const Caller& caller, const PageCall& call) {
    auto bytes = read_bytes(call, "bytes", kMaxEncodedBytes);
    if (!bytes) return call.respond.reject(bytes.error());
    // The bytes go into a shared vector so the copyable decode function can carry them to the
    // worker without copying them again.
    auto data = std::make_shared<std::vector<std::uint8_t>>(std::move(*bytes));
    hold_when_decoded(bridge, caller, call, [data] { return decode_image(*data); });
}

// The text and file-type checks run before the file is opened. A path that does not exist passes
// the type check, and g_file_read then reports it as an unreadable file.
Result<std::vector<std::uint8_t>> read_image_file(const std::string& path) {
    if (path.find('\0') != std::string::npos) {
        return make_error("the path holds a NUL character");
    }
    if (!g_path_is_absolute(path.c_str())) {
        return make_error("the path \"" + path + "\" is not absolute");
    }
    // Only a regular file: a pipe or a device could keep a worker waiting for ever.
    if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS) &&
        !g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) {
        return make_error("\"" + path + "\" is not a file");
    }
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    GFileInputStream* stream = g_file_read(file, nullptr, &error);
    g_object_unref(file);
    if (!stream) {
        std::string text = "the image file cannot be read: ";
        text += error->message;
        g_error_free(error);
        return make_error(text);
    }
    std::vector<std::uint8_t> data;
    // The file is read in 64 KiB pieces, so the size cap is checked as data arrives rather than
    // after the whole file is in memory.
    char chunk[65536];
    std::string failure;
    for (;;) {
        gssize n =
            g_input_stream_read(G_INPUT_STREAM(stream), chunk, sizeof chunk, nullptr, &error);
        if (n < 0) {
            failure = std::string("the image file cannot be read: ") + error->message;
            g_error_free(error);
            break;
        }
        if (n == 0) break;
        // The cap is tested before a piece is appended: if the bytes held plus the new piece would
        // exceed the cap, reading stops and nothing from that piece is kept.
        if (data.size() + static_cast<std::size_t>(n) > kMaxEncodedBytes) {
            failure = "the image file is larger than 64 MiB";
            break;
        }
        data.insert(data.end(), chunk, chunk + n);
    }
    // The stream is released on every path out of the loop before any error is returned.
    g_object_unref(stream);
    if (!failure.empty()) return make_error(failure);
    return data;
}

void image_from_path(BridgeState& bridge, const Caller& caller, const PageCall& call) {
    auto path = read_text(call, "path");
    if (!path) return call.respond.reject(path.error());
    hold_when_decoded(bridge, caller, call, [path = *path]() -> Result<Image> {
        auto data = read_image_file(path);
        if (!data) return std::move(data).take_error();
        return decode_image(*data);
    });
}

// The id is looked up under the caller's current owner, so an id from another page or an earlier
// document is not found.
Result<std::shared_ptr<Image>> read_image(BridgeState& bridge, const Caller& caller,
                                          const PageCall& call) {
    auto rid = read_u64(call, "rid");
    if (!rid) return std::move(rid).take_error();
    return bridge.resources.find_as<Image>(owner_of(bridge, caller), *rid, "an image");
}

}  // namespace

// Returns false, without responding, only for names outside the image group; every other name gets
// an answer or a rejection.
bool image_command(BridgeState& bridge, const Caller& caller, std::string_view name,
                   const PageCall& call) {
    if (name == "new") {
        image_new(bridge, caller, call);
    } else if (name == "from_bytes") {
        image_from_bytes(bridge, caller, call);
    } else if (name == "from_path") {
        image_from_path(bridge, caller, call);
    } else if (name == "rgba" || name == "size") {
        auto image = read_image(bridge, caller, call);
        if (!image) {
            call.respond.reject(image.error());
        } else if (name == "rgba") {
            call.respond.resolve((*image)->rgba);
        } else {
            call.respond.resolve({{"width", (*image)->width}, {"height", (*image)->height}});
        }
    } else {
        return false;
    }
    return true;
}

}  // namespace velquin::shell
