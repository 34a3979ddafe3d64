/*
 * Keeps the shell's resources in an id-ordered map, with ids counted up from 1. Lookup, close and
 * listing compare the stored owner with the caller's whole ResourceOwner: view, document and
 * origin. release_view matches on the view alone, so a view's resources from earlier documents are
 * released too.
 */
#include "shell/resource_table.h"

#include <string>
#include <utility>

namespace velquin::shell {

std::uint64_t ResourceTable::add(const ResourceOwner& owner, std::shared_ptr<Resource> resource) {
    // The owner passed here overwrites the resource's own, so it is the one every later check
    // uses.
    resource->owner = owner;
    std::uint64_t rid = next_++;
    entries_.emplace(rid, std::move(resource));
    return rid;
}

Result<std::shared_ptr<Resource>> ResourceTable::find(const ResourceOwner& caller,
                                                      std::uint64_t rid) const {
    auto it = entries_.find(rid);
    if (it == entries_.end()) {
        // An unknown id and another session's id get different error texts.
        return make_error("unknown resource id " + std::to_string(rid));
    }
    // Owners are compared field by field, so the same view with a newer document serial is
    // refused.
    if (!(it->second->owner == caller)) {
        return make_error("resource id " + std::to_string(rid) + " belongs to another page");
    }
    return it->second;
}

Result<void> ResourceTable::close(const ResourceOwner& caller, std::uint64_t rid) {
    auto found = find(caller, rid);
    if (!found) return std::move(found).take_error();
    entries_.erase(rid);
    return {};
}

std::vector<std::shared_ptr<Resource>> ResourceTable::release_view(const void* view) {
    std::vector<std::shared_ptr<Resource>> released;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second->owner.view != view) {
            ++it;
            continue;
        }
        released.push_back(std::move(it->second));
        it = entries_.erase(it);
    }
    return released;
}

std::vector<std::pair<std::uint64_t, std::shared_ptr<Resource>>> ResourceTable::of_owner(
    const ResourceOwner& caller) const {
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Resource>>> out;
    // Map order is id order, which is also the order of creation.
    for (const auto& [rid, resource] : entries_) {
        if (resource->owner == caller) out.emplace_back(rid, resource);
    }
    return out;
}

Error ResourceTable::not_a(std::uint64_t rid, const Resource& found, std::string_view what) {
    return make_error("resource id " + std::to_string(rid) + " is a " +
                      std::string(found.type_name()) + ", not " + std::string(what));
}

}  // namespace velquin::shell
