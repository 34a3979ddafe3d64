#pragma once
// Page calls that wait for their answer, by id. Each is answered once: taking a call out of the
// table is the only way to answer it, and a later answer for the id finds nothing.
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace velquin::shell {

template <class Call>
class PendingCalls {
  public:
    std::uint64_t add(Call call) {
        std::uint64_t id = next_++;
        calls_.emplace(id, std::move(call));
        return id;
    }
    bool contains(std::uint64_t id) const { return calls_.contains(id); }
    std::optional<Call> take(std::uint64_t id) {
        auto it = calls_.find(id);
        if (it == calls_.end()) return std::nullopt;
        Call call = std::move(it->second);
        calls_.erase(it);
        return call;
    }
    // Every call the predicate picks, oldest first (a document or window that went away).
    template <class Pick>
    std::vector<Call> take_if(Pick pick) {
        std::vector<Call> taken;
        for (auto it = calls_.begin(); it != calls_.end();) {
            if (!pick(it->second)) {
                ++it;
                continue;
            }
            taken.push_back(std::move(it->second));
            it = calls_.erase(it);
        }
        return taken;
    }
    std::size_t size() const { return calls_.size(); }

  private:
    std::map<std::uint64_t, Call> calls_;
    std::uint64_t next_ = 1;
};

}  // namespace velquin::shell
