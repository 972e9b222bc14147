#pragma once
// What a simulated match reports as it goes, seen from the room creator's peer.

#include <string>
#include <vector>

namespace app {

class MatchWatcher {
public:
    virtual ~MatchWatcher() = default;
    /// A notice appeared in the top text (rich text, as shown).
    virtual void OnNotice(const std::string& /*text*/) {}
    /// A line was added to the message feed (rich text, as shown).
    virtual void OnFeedLine(const std::string& /*text*/) {}
    /// The countdown or match clock label changed ("00:03", then "08:20" ...).
    virtual void OnClock(const std::string& /*shown*/) {}
    /// The match started with these enemy players (display names; empty for no human enemy):
    /// named by the start event, or drawn by a lone player on its own. Once per match.
    virtual void OnStart(const std::vector<std::string>& /*enemyNames*/) {}
};

}  // namespace app
