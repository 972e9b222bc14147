/*
 * Condenses a batch of matches into a grid of wins by side and reason, followed by a line of
 * averages. One pass over the summaries fills counts and sums, and a sorted copy of the lengths
 * gives the median. The heading takes its seeds from the first and last element, so the caller
 * passes the matches in seed order.
 */
#include "app/sim/ResultsTable.h"

#include <algorithm>
#include <array>
#include <iomanip>
#include <sstream>

namespace app {

namespace {
// The position here is both the printed column and the index into the win counts.
constexpr std::array<const char*, 4> kReasons = {"clock", "captures", "escape", "departure"};
}

std::string ResultsTable(const std::vector<MatchSummary>& matches) {
    // Returns before front(), back() and the divisions by the number of matches, which need at
    // least one.
    if (matches.empty()) return {};
    // Counts per side (0 survivors, 1 enemy) and reason; a reason outside the list goes last.
    int wins[2][kReasons.size() + 1] = {};
    double seconds = 0, captures = 0, releases = 0, keys = 0, items = 0;
    for (const MatchSummary& m : matches) {
        // With no hit the search ends at kReasons.size(), the index of the "other" column.
        std::size_t reason = 0;
        while (reason < kReasons.size() && m.reason != kReasons[reason]) ++reason;
        ++wins[m.winner == 0 ? 0 : 1][reason];
        seconds += m.matchSeconds;
        captures += m.captures;
        releases += m.releases;
        keys += m.keys;
        items += m.items;
    }
    const double n = static_cast<double>(matches.size());
    // The median, since a few matches that run to the clock pull the mean far from the typical one.
    std::vector<double> lengths;
    for (const MatchSummary& m : matches) lengths.push_back(m.matchSeconds);
    std::sort(lengths.begin(), lengths.end());
    const std::size_t mid = lengths.size() / 2;
    // Lengths 100, 300, 500, 700 have mid 2 and give (300 + 500) / 2 = 400; without the 700, mid
    // is 1 and the median 300.
    const double median = lengths.size() % 2 ? lengths[mid] : (lengths[mid - 1] + lengths[mid]) / 2;
    std::ostringstream out;
    out << matches.size() << " matches, seeds " << matches.front().seed << " to " << matches.back().seed << '\n';
    out << std::left << std::setw(16) << "wins" << std::right;
    for (const char* reason : kReasons) out << std::setw(10) << reason;
    out << std::setw(10) << "other" << std::setw(8) << "total" << '\n';
    const char* sides[2] = {"survivors", "enemy side"};
    for (int side = 0; side < 2; ++side) {
        int total = 0;
        out << std::left << std::setw(16) << sides[side] << std::right;
        for (int count : wins[side]) {
            out << std::setw(10) << count;
            total += count;
        }
        out << std::setw(8) << total << '\n';
    }
    out << std::fixed << std::setprecision(1) << "mean match length " << seconds / n << " s, median " << median
        << " s; per match "
        << std::setprecision(2) << captures / n << " captures, " << releases / n << " releases, " << keys / n
        << " keys, " << items / n << " items\n";
    return out.str();
}

}  // namespace app
