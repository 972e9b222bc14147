/*
 * Turns match events into stamped lines on one stream and keeps a self-rewriting clock line on
 * another. Both may be the same terminal, so text output first erases the clock line, and
 * progressShown_ tracks whether there is one to erase.
 */
#include "app/sim/TerminalReport.h"

#include <iomanip>
#include <sstream>

#include "app/RichText.h"

namespace app {

TerminalReport::TerminalReport(std::ostream& out, std::ostream& progressOut, Style style)
    : out_(out), progressOut_(progressOut), style_(style) {}

void TerminalReport::OnNotice(const std::string& text) { Line("notice", text); }

void TerminalReport::OnFeedLine(const std::string& text) { Line("feed", text); }

void TerminalReport::OnStart(const std::vector<std::string>& enemyNames) {
    std::string who;
    for (const auto& name : enemyNames) who += (who.empty() ? "" : " and ") + name;
    Line("start", who.empty() ? "no player hunts: bots take the enemy side" : who + " on the enemy side");
}

// Stored even without a progress line, because Line stamps its output with it.
void TerminalReport::OnClock(const std::string& shown) {
    clock_ = shown;
    if (style_.progress) DrawProgress();
}

// The kind is padded to seven columns, so "feed" gets three spaces and the texts line up.
void TerminalReport::Line(const std::string& kind, const std::string& richText) {
    if (!style_.lines) return;
    ClearProgress();
    out_ << clock_ << "  " << std::left << std::setw(7) << kind << RichTextForTerminal(richText, style_.colour) << '\n';
    if (style_.progress) DrawProgress();
}

// Redraws only what was showing before, whatever the style says.
void TerminalReport::Aside(std::ostream& to, const std::string& line) {
    const bool redraw = progressShown_;
    ClearProgress();
    to << line << '\n' << std::flush;
    if (redraw) DrawProgress();
}

void TerminalReport::ClearProgress() {
    if (!progressShown_) return;
    // Returns to the first column and erases to the end of the line, without moving down.
    progressOut_ << "\r\x1b[K" << std::flush;
    progressShown_ = false;
}

void TerminalReport::DrawProgress() {
    progressOut_ << "\r\x1b[K" << "clock " << clock_ << std::flush;
    progressShown_ = true;
}

void TerminalReport::Finish(const MatchSummary& s) {
    ClearProgress();
    if (!style_.lines) return;
    std::ostringstream counts;
    // A local stream keeps the number formatting off out_. Precision holds until changed: 93.46 s
    // of play prints as 93.5, while the wall time gets two decimals.
    counts << std::fixed << std::setprecision(1) << "seed " << s.seed << ", " << s.matchSeconds << " s of play, "
           << s.captures << " captures, " << s.releases << " releases, " << s.keys << "/3 keys, " << s.items
           << "/3 items; simulated in " << std::setprecision(2) << s.wallSeconds << " s";
    out_ << Describe(s) << '\n' << counts.str() << '\n' << std::flush;
}

}  // namespace app
