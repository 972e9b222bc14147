#pragma once
// The table `chase sim` prints after several matches: wins per side by the reason the match
// ended, the mean and median match length, and the mean captures, releases, keys and items per match.

#include <string>
#include <vector>

#include "app/sim/MatchSummary.h"

namespace app {

/// Several lines, each ending in a newline; nothing for no matches.
std::string ResultsTable(const std::vector<MatchSummary>& matches);

}  // namespace app
