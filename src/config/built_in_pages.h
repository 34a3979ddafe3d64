#pragma once
// The two pages compiled into the program, Brotli-compressed, decoded on every request.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velquin::config {

struct BuiltInPage {
    std::string_view path;               // "/index.html", compared byte for byte
    std::span<const std::uint8_t> data;  // one complete Brotli stream
};

// The build-generated table, in the order "/error.html", "/index.html".
std::span<const BuiltInPage> built_in_page_table();

// Decodes the page stored under exactly `path`; nothing when absent or undecodable.
std::optional<std::string> load_built_in_page(std::string_view path);

// The page host's chain: the page that answers a request path of the shell's own host.
std::optional<std::string> serve_built_in_page(std::string_view request_path);

class BuiltInPages {
  public:
    // `log_file`, the path of this run's log as UTF-8, is what the error page names in place of
    // the stored place; empty: the page as stored.
    explicit BuiltInPages(std::span<const BuiltInPage> table, std::string log_file = {})
        : table_(table), log_file_(std::move(log_file)) {}
    void setup() const {}
    std::optional<std::string> get(std::string_view path) const;
    std::span<const BuiltInPage> list() const { return table_; }
    std::vector<std::string> csp_hashes(std::string_view) const { return {}; }

  private:
    std::span<const BuiltInPage> table_;
    std::string log_file_;
};

}  // namespace velquin::config
