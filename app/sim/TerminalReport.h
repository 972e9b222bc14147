#pragma once
// Prints a simulated match for people: each notice and feed line with the clock it came at,
// the clock as a progress line that rewrites itself (on a terminal only), and the outcome.

#include <ostream>
#include <string>

#include "app/sim/MatchSummary.h"
#include "app/sim/MatchWatcher.h"

namespace app {

class TerminalReport : public MatchWatcher {
public:
    struct Style {
        bool lines = true;     ///< print notices, feed lines and the outcome
        bool colour = false;   ///< rich-text colours as terminal colours (else tags are dropped)
        bool progress = false; ///< keep a progress line with the clock at the bottom
    };
    /// `progressOut` receives the progress line; it may be `out` itself.
    TerminalReport(std::ostream& out, std::ostream& progressOut, Style style);

    void OnNotice(const std::string& text) override;
    void OnFeedLine(const std::string& text) override;
    void OnClock(const std::string& shown) override;
    void OnStart(const std::vector<std::string>& enemyNames) override;

    /// Writes one line to `to` (a stream on the same terminal, such as stderr) without breaking
    /// into the progress line, which is drawn again below it.
    void Aside(std::ostream& to, const std::string& line);
    /// Clears the progress line and prints who won and why, with the match's counts.
    void Finish(const MatchSummary& summary);

private:
    void Line(const std::string& kind, const std::string& richText);
    void ClearProgress();
    void DrawProgress();

    std::ostream& out_;
    std::ostream& progressOut_;
    Style style_;
    std::string clock_ = "--:--";
    bool progressShown_ = false;
};

}  // namespace app
