#pragma once
// Objects the shell holds for a page under numeric resource ids. An id belongs to the page
// session that made it (its web view, the document then shown there, and the calling origin):
// no other session can use or free it, and a session's objects are released together.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace velquin::shell {

struct ResourceOwner {
    const void* view = nullptr;  // the web view, as an opaque key
    std::uint64_t document = 0;  // that view's document serial
    std::string origin;

    bool operator==(const ResourceOwner&) const = default;
};

struct Resource {
    virtual ~Resource() = default;
    // What it is, for error texts: "image", "menu", "menu item", "tray icon".
    virtual std::string_view type_name() const = 0;
    ResourceOwner owner;
};

class ResourceTable {
  public:
    // Ids travel as JavaScript numbers and are never reused while the program runs.
    std::uint64_t add(const ResourceOwner& owner, std::shared_ptr<Resource> resource);

    Result<std::shared_ptr<Resource>> find(const ResourceOwner& caller, std::uint64_t rid) const;

    // The resource when it is the caller's and of type T; `what` names T in the error.
    template <class T>
    Result<std::shared_ptr<T>> find_as(const ResourceOwner& caller, std::uint64_t rid,
                                       std::string_view what) const {
        auto found = find(caller, rid);
        if (!found) return std::move(found).take_error();
        auto typed = std::dynamic_pointer_cast<T>(*found);
        if (!typed) return not_a(rid, **found, what);
        return typed;
    }

    // Frees the id; the object itself lives on while something else still holds it.
    Result<void> close(const ResourceOwner& caller, std::uint64_t rid);

    // Every resource of the view (any document), removed from the table and handed back so
    // that the caller decides when they are destroyed.
    std::vector<std::shared_ptr<Resource>> release_view(const void* view);

    // The caller's resources, in the order made.
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Resource>>> of_owner(
        const ResourceOwner& caller) const;

  private:
    static Error not_a(std::uint64_t rid, const Resource& found, std::string_view what);

    std::map<std::uint64_t, std::shared_ptr<Resource>> entries_;
    std::uint64_t next_ = 1;
};

}  // namespace velquin::shell
