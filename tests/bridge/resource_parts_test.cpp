// The OS-neutral parts behind the resource groups: resource ids and their owners, the image
// bound, icon files with PNG images, and accelerators.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "shell/accelerator.h"
#include "shell/ico.h"
#include "shell/image.h"
#include "shell/resource_table.h"

namespace velquin::shell {
namespace {

// Tests the platform-independent pieces behind resources. A table hands out ids tied to an owner
// made of a view pointer, a document number and an origin. The other pieces are the size limits on
// images and RGBA buffers, a picker for the largest PNG inside an ICO file, and the parser that
// turns a page's accelerator string into a key name and four modifier flags. Thing is a second
// resource type, so find_as type mismatches can be checked against Image; ico builds icon bytes in
// memory, so no fixture file is needed.
struct Thing : Resource {
    std::string_view type_name() const override { return "thing"; }
};

TEST(ResourceTable, IdsBelongToTheSessionThatMadeThem) {
    int view_a = 0, view_b = 0;
    // Each of the next three owners differs from page in exactly one field, so each field is shown
    // to matter on its own.
    const ResourceOwner page{&view_a, 1, "http://127.0.0.1:1"};
    const ResourceOwner next_document{&view_a, 2, "http://127.0.0.1:1"};
    const ResourceOwner frame{&view_a, 1, "http://127.0.0.1:2"};
    const ResourceOwner other_window{&view_b, 1, "http://127.0.0.1:1"};
    ResourceTable table;
    auto image = std::make_shared<Image>();
    std::uint64_t rid = table.add(page, image);
    std::uint64_t second = table.add(page, std::make_shared<Thing>());
    EXPECT_NE(rid, second);

    EXPECT_EQ(table.find(page, rid).value(), image);
    // Any mismatch in view, document or origin gives the same "another page" error and makes close
    // fail.
    for (const auto& stranger : {next_document, frame, other_window}) {
        EXPECT_EQ(table.find(stranger, rid).error(),
                  "resource id " + std::to_string(rid) + " belongs to another page");
        EXPECT_FALSE(table.close(stranger, rid));
    }
    EXPECT_EQ(table.find(page, 999).error(), "unknown resource id 999");
    // find_as fails when the stored resource is of another type; its message uses the description
    // the caller passes.
    EXPECT_EQ((table.find_as<Thing>(page, rid, "a thing").error()),
              "resource id " + std::to_string(rid) + " is an image, not a thing");
    EXPECT_EQ((table.find_as<Image>(page, second, "an image").error()),
              "resource id " + std::to_string(second) + " is a thing, not an image");

    ASSERT_TRUE(table.close(page, rid));
    EXPECT_EQ(table.find(page, rid).error(), "unknown resource id " + std::to_string(rid));
    // An id added after rid was closed still exceeds every earlier id.
    std::uint64_t theirs = table.add(other_window, std::make_shared<Thing>());
    EXPECT_GT(theirs, second) << "ids are never reused";

    // release_view drops view_a's resources whatever their document or origin. Only second
    // remained, because rid was closed, so one resource is released while other_window's survives.
    auto released = table.release_view(&view_a);
    EXPECT_EQ(released.size(), 1u);
    EXPECT_FALSE(table.find(page, second));
    EXPECT_TRUE(table.find(other_window, theirs));
}

TEST(ImageBound, SidesAndBytesAreBounded) {
    struct Case {
        std::uint64_t width, height;
        bool fits;
    } cases[] = {
        {1, 1, true},      {4096, 4096, true}, {16384, 1024, true},
        {16385, 1, false}, {1, 16385, false},  {4097, 4096, false},
        {0, 5, false},     {5, 0, false},      {1ull << 40, 1, false},
    };
    // Neither side may be 0 or above 16384, and the area is bounded too. 4096 x 4096 and 16384 x
    // 1024 both have 16777216 pixels and fit, while 4097 x 4096 has more and is refused.
    for (const auto& c : cases) {
        EXPECT_EQ(check_image_size(c.width, c.height).ok(), c.fits) << c.width << "x" << c.height;
    }
    // RGBA data must be exactly width x height x 4 bytes: 2 x 1 x 4 = 8, so 9 bytes is refused.
    EXPECT_TRUE(image_from_rgba(std::vector<std::uint8_t>(8), 2, 1));
    EXPECT_EQ(image_from_rgba(std::vector<std::uint8_t>(9), 2, 1).error(),
              "the RGBA data holds 9 bytes; an image of 2 x 1 pixels needs 8");
}

// Writes the ICO header (reserved 0, type 1, image count), then one 16-byte directory entry per
// image, then the image bytes in the same order. Each entry holds the width and height (256 stored
// as 0), 1 plane, 32 bits per pixel, and the little-endian byte size and offset. Offsets start
// after 6 + 16n bytes, which is 54 for three images.
std::vector<std::uint8_t> ico(std::vector<std::pair<int, std::vector<std::uint8_t>>> images) {
    std::vector<std::uint8_t> out = {0, 0, 1, 0, static_cast<std::uint8_t>(images.size()), 0};
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (const auto& [side, data] : images) {
        std::uint8_t s = static_cast<std::uint8_t>(side == 256 ? 0 : side);
        std::uint32_t size = static_cast<std::uint32_t>(data.size());
        out.insert(out.end(), {s, s, 0, 0, 1, 0, 32, 0});
        for (std::uint32_t v : {size, offset}) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
        offset += size;
    }
    for (const auto& image : images)
        out.insert(out.end(), image.second.begin(), image.second.end());
    return out;
}

TEST(IcoPng, TheLargestImageWhenItIsPng) {
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 7};
    const std::vector<std::uint8_t> bitmap(20, 1);
    // The entries are a 32 bitmap, a 48 bitmap and a 256 PNG, so the PNG is the largest and comes
    // back byte for byte.
    auto both = ico({{32, bitmap}, {48, bitmap}, {256, png}});
    auto found = largest_png_in_ico(both);
    ASSERT_TRUE(found);
    EXPECT_EQ(std::vector<std::uint8_t>(found->begin(), found->end()), png);

    // Only the largest image counts, so a smaller PNG beside a larger bitmap yields nothing.
    EXPECT_FALSE(largest_png_in_ico(ico({{16, png}, {32, bitmap}}))) << "largest is a bitmap";
    auto cut = both;
    cut.resize(cut.size() - 3);
    // Dropping three bytes leaves the last image short of its recorded size.
    EXPECT_FALSE(largest_png_in_ico(cut)) << "data past the end";
    EXPECT_FALSE(largest_png_in_ico(png)) << "not an icon file";
    // Four bytes fall short of the six-byte header.
    EXPECT_FALSE(largest_png_in_ico(std::vector<std::uint8_t>{0, 0, 1, 0}));
}

TEST(Accelerator, PagesSpellingsBecomeKeysAndModifiers) {
    struct Case {
        const char* text;
        bool control, shift, alt, super;
        const char* key;
    } cases[] = {
        {"CmdOrCtrl+Shift+S", true, true, false, false, "s"},
        {"ctrl+alt+delete", true, false, true, false, "Delete"},
        {"Super+F11", false, false, false, true, "F11"},
        {"Alt+F4", false, false, true, false, "F4"},
        {"Ctrl++", true, false, false, false, "plus"},
        {"Ctrl+=", true, false, false, false, "equal"},
        {"Shift+ArrowUp", false, true, false, false, "Up"},
        {"Ctrl+KeyQ", true, false, false, false, "q"},
        {"Ctrl+Digit1", true, false, false, false, "1"},
        {"Enter", false, false, false, false, "Return"},
        {"Option+Space", false, false, true, false, "space"},
    };
    // Modifiers are read without regard to case, and CmdOrCtrl and Option count as control and
    // alt. In "Ctrl++" the second '+' is the key, not a separator. Key names come out as Delete,
    // plus or Return, and KeyQ and Digit1 reduce to q and 1.
    for (const auto& c : cases) {
        auto parsed = parse_accelerator(c.text);
        ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
        EXPECT_EQ(parsed->control, c.control) << c.text;
        EXPECT_EQ(parsed->shift, c.shift) << c.text;
        EXPECT_EQ(parsed->alt, c.alt) << c.text;
        EXPECT_EQ(parsed->super, c.super) << c.text;
        EXPECT_EQ(parsed->key, c.key) << c.text;
    }
    struct Bad {
        const char* text;
        const char* error;
    } bad[] = {
        {"", "invalid accelerator \"\": an empty part"},
        {"Ctrl+", "invalid accelerator \"Ctrl+\": an empty part"},
        {"Ctrl+Shift", "invalid accelerator \"Ctrl+Shift\": no key after the modifiers"},
        {"Hyper+A", "invalid accelerator \"Hyper+A\": unknown modifier \"Hyper\""},
        {"Ctrl+F25", "invalid accelerator \"Ctrl+F25\": unknown key \"F25\""},
        {"Ctrl+é", "invalid accelerator \"Ctrl+é\": unknown key \"é\""},
    };
    // The empty string and a trailing '+' both yield an empty part, modifiers alone yield no key,
    // and F25 and a non-ASCII letter are unknown keys.
    for (const auto& b : bad) EXPECT_EQ(parse_accelerator(b.text).error(), b.error) << b.text;
}

}  // namespace
}  // namespace velquin::shell
