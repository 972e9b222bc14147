#pragma once
// What physics keeps per scene node, found by the node's id. Every query syncs first, and a sync
// looks up each node that moved since the last one and the ancestors of each collider it places,
// so a lookup must cost a multiply and a probe or two, not a division and a chain of list nodes.
// Open addressing with linear probing in a power-of-two table at most half full; a removal
// shifts the entries after it back, so there are no tombstones. Only physics sources include
// this.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

template <class Value>
class NodeTable {
public:
    /// The value kept for `id`, or null.
    Value* Find(std::uint64_t id) {
        if (slots_.empty()) return nullptr;
        for (std::size_t i = Home(id);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.id == id) return &s.value;
            if (s.id == kEmpty) return nullptr;
        }
    }
    const Value* Find(std::uint64_t id) const { return const_cast<NodeTable*>(this)->Find(id); }
    /// The value kept for `id`, made (value-initialised) when absent. References stay valid
    /// until the next insertion or removal.
    Value& operator[](std::uint64_t id) {
        assert(id != kEmpty);
        if (Value* v = Find(id)) return *v;
        if ((size_ + 1) * 2 > slots_.size()) Grow();
        std::size_t i = Home(id);
        while (slots_[i].id != kEmpty) i = (i + 1) & mask_;
        slots_[i].id = id;
        ++size_;
        return slots_[i].value;
    }
    /// Forgets `id`, if kept.
    void Erase(std::uint64_t id) {
        if (slots_.empty()) return;
        std::size_t hole = Home(id);
        while (slots_[hole].id != id) {
            if (slots_[hole].id == kEmpty) return;
            hole = (hole + 1) & mask_;
        }
        // Each entry after the hole, up to the next empty slot, moves into it unless its home
        // lies cyclically after the hole (then a lookup from its home would miss the hole).
        for (std::size_t j = (hole + 1) & mask_; slots_[j].id != kEmpty; j = (j + 1) & mask_) {
            const std::size_t home = Home(slots_[j].id);
            const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
            if (stays) continue;
            slots_[hole] = std::move(slots_[j]);
            hole = j;
        }
        slots_[hole] = Slot{};
        --size_;
    }
    std::size_t Size() const { return size_; }

private:
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};  ///< no node has it
    struct Slot {
        std::uint64_t id = kEmpty;
        Value value{};
    };

    /// Ids are handed out one after another: the multiply spreads neighbours over the table.
    std::size_t Home(std::uint64_t id) const {
        return static_cast<std::size_t>((id * 0x9E3779B97F4A7C15ull) >> shift_) & mask_;
    }
    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        const std::size_t capacity = old.empty() ? 16 : old.size() * 2;
        slots_.assign(capacity, Slot{});
        mask_ = capacity - 1;
        shift_ = 64;
        for (std::size_t c = capacity; c > 1; c >>= 1) --shift_;
        for (Slot& s : old) {
            if (s.id == kEmpty) continue;
            std::size_t i = Home(s.id);
            while (slots_[i].id != kEmpty) i = (i + 1) & mask_;
            slots_[i] = std::move(s);
        }
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    int shift_ = 64;
    std::size_t size_ = 0;
};

}  // namespace engine
