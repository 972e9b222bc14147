#pragma once
// A parameterless multicast notification: handlers are added and removed by the subscription
// that Add returns, and a firing calls the handlers present when it began, in the order added.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace match {

class Notification {
public:
    struct Subscription {
        std::uint64_t id = 0;
        explicit operator bool() const { return id != 0; }
    };

    Subscription Add(std::function<void()> handler) {
        handlers_.emplace_back(++lastId_, std::move(handler));
        return {lastId_};
    }
    /// Removes a handler; an empty or removed subscription is ignored.
    void Remove(Subscription& subscription) {
        std::erase_if(handlers_, [&](const auto& h) { return h.first == subscription.id; });
        subscription = {};
    }
    void Fire() const {
        auto snapshot = handlers_;  // handlers may add or remove handlers
        for (const auto& [id, handler] : snapshot)
            if (IsSubscribed(id)) handler();
    }
    std::size_t Count() const { return handlers_.size(); }

private:
    bool IsSubscribed(std::uint64_t id) const {
        for (const auto& h : handlers_)
            if (h.first == id) return true;
        return false;
    }
    std::vector<std::pair<std::uint64_t, std::function<void()>>> handlers_;
    std::uint64_t lastId_ = 0;
};

}  // namespace match
