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

}  // namespace
