// Image files read whole for decoding, through GIO.
#include <gio/gio.h>

#include "shell/image_codec.h"

namespace velquin::shell {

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
        if (data.size() + static_cast<std::size_t>(n) > kMaxImageBytes) {
            failure = "the image file is larger than 64 MiB";
            break;
        }
        data.insert(data.end(), chunk, chunk + n);
    }
    g_object_unref(stream);
    if (!failure.empty()) return make_error(failure);
    return data;
}

}  // namespace velquin::shell
