#include "config/built_in_pages.h"

#include "config/page_chain.h"
#include "config/page_codec.h"

namespace velquin::config {
namespace {

std::optional<std::string> load_from(std::span<const BuiltInPage> table, std::string_view path) {
    for (const BuiltInPage& page : table)
        if (page.path == path) return decode_page(page.data);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> load_built_in_page(std::string_view path) {
    return load_from(built_in_page_table(), path);
}

std::optional<std::string> BuiltInPages::get(std::string_view path) const {
    return load_from(table_, path);
}

std::optional<std::string> serve_built_in_page(std::string_view request_path) {
    for (const std::string& key : page_candidates(request_path))
        if (auto page = load_built_in_page(key)) return page;
    return std::nullopt;
}

}  // namespace velquin::config
