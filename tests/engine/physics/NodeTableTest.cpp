// The per-node table against a plain map: after any run of insertions and removals, every id
// kept is found with its value and no other id is, however the ids crowd one another in the
// table (neighbouring ids, ids whose probes wrap around its end, removals in the middle of a run
// of probes).

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "engine/physics/NodeTable.h"

namespace {

using engine::NodeTable;

void ExpectSame(const NodeTable<int>& table, const std::map<std::uint64_t, int>& plain, std::uint64_t highest,
                const char* what) {
    ASSERT_EQ(table.Size(), plain.size()) << what;
    for (std::uint64_t id = 0; id <= highest; ++id) {
        const int* found = table.Find(id);
        auto it = plain.find(id);
        if (it == plain.end()) {
            EXPECT_EQ(found, nullptr) << what << ": id " << id << " was never kept or was removed";
        } else {
            ASSERT_NE(found, nullptr) << what << ": id " << id << " is lost";
            EXPECT_EQ(*found, it->second) << what << ": id " << id;
        }
    }
}

TEST(NodeTable, KeepsWhatAPlainMapKeepsThroughInsertionsAndRemovals) {
    struct Case {
        const char* what;
        std::uint64_t highest;  ///< ids drawn from 0..highest
        int operations;
        int removeEvery;  ///< roughly one operation in this many removes
        int runs;         ///< each with its own random seed
    };
    // Few ids in a small table collide and wrap often; many make it grow while full of removals.
    const Case cases[] = {{"a few ids", 9, 200, 2, 200},
                          {"ids of a scene", 300, 4000, 3, 5},
                          {"mostly growing", 2000, 3000, 5, 2}};
    for (const Case& c : cases) for (int run = 0; run < c.runs; ++run) {
        NodeTable<int> table;
        std::map<std::uint64_t, int> plain;
        std::mt19937 random(static_cast<unsigned>(run));
        std::uniform_int_distribution<std::uint64_t> anyId(0, c.highest);
        std::uniform_int_distribution<int> choice(0, c.removeEvery - 1);
        for (int op = 0; op < c.operations; ++op) {
            const std::uint64_t id = anyId(random);
            if (choice(random) == 0) {
                table.Erase(id);
                plain.erase(id);
            } else {
                table[id] = op;
                plain[id] = op;
            }
            if (op % 97 == 0) ExpectSame(table, plain, c.highest, c.what);
        }
        ExpectSame(table, plain, c.highest, c.what);
        // Emptied one by one, in an order unlike the insertions'.
        std::vector<std::uint64_t> kept;
        for (const auto& [id, value] : plain) kept.push_back(id);
        std::shuffle(kept.begin(), kept.end(), random);
        for (std::uint64_t id : kept) {
            table.Erase(id);
            plain.erase(id);
            EXPECT_EQ(table.Find(id), nullptr) << c.what;
        }
        ExpectSame(table, plain, c.highest, c.what);
    }
}

TEST(NodeTable, AnEmptyTableFindsNothingAndRemovesNothing) {
    NodeTable<int> table;
    EXPECT_EQ(table.Find(1), nullptr);
    table.Erase(1);
    EXPECT_EQ(table.Size(), 0u);
    table[1] = 5;
    table.Erase(2);  // absent: nothing else goes
    ASSERT_NE(table.Find(1), nullptr);
    EXPECT_EQ(*table.Find(1), 5);
}

}  // namespace
