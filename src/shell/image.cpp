#include "shell/image.h"

#include <string>
#include <utility>

namespace velquin::shell {

Result<void> check_image_size(std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0)
        return make_error("an image needs a width and a height of 1 or more");
    if (width > kMaxImageSide || height > kMaxImageSide || width * height * 4 > kMaxImageBytes) {
        return make_error("the image of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels is too large: at most 16384 pixels a side and 64 MiB of RGBA "
                          "(4096 x 4096)");
    }
    return {};
}

Result<Image> image_from_rgba(std::vector<std::uint8_t> rgba, std::uint64_t width,
                              std::uint64_t height) {
    if (auto size = check_image_size(width, height); !size) return std::move(size).take_error();
    if (rgba.size() != width * height * 4) {
        return make_error("the RGBA data holds " + std::to_string(rgba.size()) +
                          " bytes; an image of " + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels needs " +
                          std::to_string(width * height * 4));
    }
    Image image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.rgba = std::move(rgba);
    return image;
}

}  // namespace velquin::shell
