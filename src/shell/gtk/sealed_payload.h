#pragma once
// Large call arguments between the web process and the shell: a memory file that the writer
// seals against any change before it is handed over, so that the reader may map it and parse
// it in place without the writer shrinking or rewriting it underneath.
#include <cstddef>
#include <string_view>

namespace velquin::shell {

// Web process: a sealed memory file holding the bytes (close-on-exec), or -1.
int seal_into_memory_file(std::string_view bytes);

// Shell: the sealed file mapped read-only. Takes the descriptor; empty when the file is not
// sealed against writing, shrinking and growing, or holds more than `limit` bytes.
class SealedPayload {
  public:
    SealedPayload(int fd, std::size_t limit);
    ~SealedPayload();
    SealedPayload(const SealedPayload&) = delete;
    SealedPayload& operator=(const SealedPayload&) = delete;

    bool valid() const { return valid_; }
    bool too_large() const { return too_large_; }
    std::string_view bytes() const { return {static_cast<const char*>(map_), size_}; }
    // Readable bytes past the end: the rest of the last page, which the mapping fills with zeros.
    std::size_t slack() const { return slack_; }

  private:
    void* map_ = nullptr;
    std::size_t size_ = 0;
    std::size_t slack_ = 0;
    bool valid_ = false;
    bool too_large_ = false;
};

}  // namespace velquin::shell
