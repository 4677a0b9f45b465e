/*
 * Turns the command line into one case and returns that case's exit code as the process status.
 * The first argument names the case and the rest fill an Options that is handed to it. The hold
 * modes are different: they take a device name and start from inside the argument loop.
 */
#include "harness.h"

#include "toolkit/application.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// The modes hold, hold-panel and permission-child are left out of this text because the faults
// case starts them itself.
const char usage[] = R"(Usage: tervane-reliability CASE [--seconds N] [--long|--short] [--seed N]
Drives the real panel window, offscreen, against a board on a pseudo-terminal
and prints PASS, FAIL, SKIP and NOTE lines with the figures it measured. Exit
status 1 when a check failed, 2 for a bad command line.

Cases:
  flood          N seconds of relay reports at the 9600-baud line rate, then
                 the drain: every report acted on, in order; memory afterwards
  overflow       200 MB of reports as fast as the line takes them (1000 MB
                 with --long, 20 MB with --short): memory stays bounded, what
                 is kept keeps its framing, one report says bytes were dropped
  faults         device missing, not a serial device, held by another
                 program, held by another panel under another name, not
                 permitted, vanishing while open, vanishing in a burst of
                 presses, coming back; CPU over 5 s after each (2 s with
                 --short)
  input          N seconds of random bytes from the board, drawn from the
                 seed (--seed N replays a run's bytes; without it a fresh
                 seed, printed): stays responsive, no report
  presses        10000 relay presses: every byte at the board, in order
  led-paint      a paint loop over every LED shape (for memcheck; 100 LEDs,
                 1000 with --long, 10 with --short)
  connect-loop   connect, press, disconnect, again and again (for memcheck;
                 50 rounds, 500 with --long, 5 with --short)
)";

// Accepts a number from 0 to 4294967295 and writes *seed only on success. The wider type lets
// 4294967296 be refused, where a plain conversion to 32 bits would turn it into 0.
bool parseSeed(const QString &text, std::uint32_t *seed)
{
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    if (!ok || value > std::numeric_limits<std::uint32_t>::max())
        return false;
    *seed = std::uint32_t(value);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    using namespace Reliability;
    // The application object has to exist before any case creates a widget.
    TApplication app(argc, argv);
    // Cases destroy their windows while the run continues, and closing the last one must not end
    // the application.
    app.setQuitOnLastWindowClosed(false);

    const QStringList arguments = TApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    Options options;
    const QString name = arguments.at(0);
    // An option that needs a value is recognised only if another argument follows. A trailing
    // --seed therefore falls through to the last branches, which print the usage for an ordinary
    // case.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == u"--long") {
            options.longRun = true;
        } else if (arguments.at(i) == u"--short") {
            options.shortRun = true;
        } else if (arguments.at(i) == u"--seed" && i + 1 < arguments.size()) {
            std::uint32_t seed = 0;
            if (!parseSeed(arguments.at(++i), &seed)) {
                std::fputs(usage, stderr);
                return 2;
            }
            options.seed = seed;
        } else if (arguments.at(i) == u"--seconds" && i + 1 < arguments.size()) {
            bool ok = false;
            options.seconds = arguments.at(++i).toInt(&ok);
            // Zero and negative durations are refused along with text that is not a number.
            if (!ok || options.seconds <= 0) {
                std::fputs(usage, stderr);
                return 2;
            }
        } else if (name == u"hold") {
            // The first argument that is not an option is the device. The mode starts at once, so
            // anything after it is not looked at.
            return runHold(arguments.at(i));
        } else if (name == u"hold-panel") {
            return runHoldPanel(arguments.at(i));
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    // The two flags select opposite sizes, so giving both is an error and neither takes
    // precedence.
    if (options.longRun && options.shortRun) {
        std::fputs(usage, stderr);
        return 2;
    }
    if (name == u"flood")
        return runFlood(options);
    if (name == u"overflow")
        return runOverflow(options);
    if (name == u"faults")
        return runFaults(options);
    if (name == u"permission-child")
        return runPermissionChild(options);
    if (name == u"input")
        return runRandomInput(options);
    if (name == u"presses")
        return runPresses(options);
    if (name == u"led-paint")
        return runLedPaint(options);
    if (name == u"connect-loop")
        return runConnectLoop(options);
    // Reached by an unknown case name, and also by hold or hold-panel without a device, since
    // those return from inside the loop.
    std::fputs(usage, stderr);
    return 2;
}
