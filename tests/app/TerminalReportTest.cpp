#include "app/sim/TerminalReport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// On a terminal the log (stderr) and the progress line (stdout) share the screen: a log line
// must not be glued to the end of the progress line, and the progress line comes back under it.
TEST(TerminalReport, ALineAsideClearsTheProgressLineAndDrawsItAgainBelow) {
    std::ostringstream screen;
    app::TerminalReport::Style style;
    style.progress = true;
    app::TerminalReport report(screen, screen, style);
    report.Aside(screen, "[p1] before the clock");
    report.OnClock("00:03");
    report.Aside(screen, "[host] refused");
    EXPECT_EQ(screen.str(),
              "[p1] before the clock\n"
              "\r\x1b[Kclock 00:03"
              "\r\x1b[K[host] refused\n"
              "\r\x1b[Kclock 00:03");
}

// A notice or feed line printed while the progress line shows goes above it, never glued to
// its end, and the progress line comes back under it.
TEST(TerminalReport, AMatchLineClearsTheProgressLineAndDrawsItAgainBelow) {
    std::ostringstream screen;
    app::TerminalReport::Style style;
    style.progress = true;
    app::TerminalReport report(screen, screen, style);
    report.OnClock("08:20");
    report.OnNotice("<color=#FF0000>Ann</color> has picked up Blue key");
    report.OnFeedLine("Bo has been captured");
    EXPECT_EQ(screen.str(),
              "\r\x1b[Kclock 08:20"
              "\r\x1b[K08:20  notice Ann has picked up Blue key\n"
              "\r\x1b[Kclock 08:20"
              "\r\x1b[K08:20  feed   Bo has been captured\n"
              "\r\x1b[Kclock 08:20");
}

// Off a terminal there is no progress line: each notice and feed line carries the clock it came
// at, the start names the hunters, and the end says who won and the match's counts.
TEST(TerminalReport, PrintsEachLineWithItsClockAndEndsWithTheOutcome) {
    std::ostringstream out, progress;
    app::TerminalReport report(out, progress, {});
    report.OnStart({});
    report.OnClock("00:03");
    report.OnStart({"Ann", "Bo"});
    report.OnClock("08:20");
    report.OnNotice("<color=#FF0000>Ann</color> has picked up the Blue key");
    report.OnClock("08:19");
    report.OnFeedLine("<color=#FF0000>Cy</color> has been captured");
    app::MatchSummary s;
    s.seed = 12;
    s.winner = 0;
    s.reason = "escape";
    s.matchSeconds = 207.26;
    s.captures = 4;
    s.releases = 2;
    s.keys = 3;
    s.items = 1;
    s.wallSeconds = 0.456;
    report.Finish(s);
    EXPECT_EQ(out.str(),
              "--:--  start  no player hunts: bots take the enemy side\n"
              "00:03  start  Ann and Bo on the enemy side\n"
              "08:20  notice Ann has picked up the Blue key\n"
              "08:19  feed   Cy has been captured\n"
              "The survivors won: a survivor escaped through the exit.\n"
              "seed 12, 207.3 s of play, 4 captures, 2 releases, 3/3 keys, 1/3 items; simulated in 0.46 s\n");
    EXPECT_EQ(progress.str(), "");
}

// With --json, stdout carries the summaries alone.
TEST(TerminalReport, WithoutLinesNothingOfTheMatchIsPrinted) {
    std::ostringstream out;
    app::TerminalReport::Style style;
    style.lines = false;
    app::TerminalReport report(out, out, style);
    report.OnStart({"Ann"});
    report.OnClock("08:20");
    report.OnNotice("a notice");
    report.OnFeedLine("a feed line");
    report.Finish(app::MatchSummary{});
    EXPECT_EQ(out.str(), "");
}

// With --json on a terminal the progress line still shows the clock (on stderr), and the end of
// the match takes it off the screen, so that nothing of it is left behind the shell's prompt.
TEST(TerminalReport, WithoutLinesTheProgressLineGoesAtTheEnd) {
    std::ostringstream out, progress;
    app::TerminalReport::Style style;
    style.lines = false;
    style.progress = true;
    app::TerminalReport report(out, progress, style);
    report.OnClock("08:20");
    report.OnNotice("a notice");
    report.Finish(app::MatchSummary{});
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(progress.str(), "\r\x1b[Kclock 08:20\r\x1b[K");
}

}  // namespace
