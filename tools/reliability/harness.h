#pragma once

#include "connectedwindow.h"
#include "messageboxwatcher.h"
#include "ptyboard.h"
#include "waitfor.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

class QWidget;
class TForm1;

// The pieces the reliability cases share: findings printed as they are made,
// process figures (CPU time, resident memory), running the event loop for a
// while, and the cases' start against a live board.
namespace Reliability {

struct Options {
    int seconds = 60;
    bool longRun = false;
    // A few seconds a case, for CI: smaller floods, loops and CPU windows.
    bool shortRun = false;
    // The random input's seed; a fresh one when not given.
    std::optional<std::uint32_t> seed;
};

// Prints each finding on its own line ("PASS name: figures", "FAIL ...",
// "SKIP ...", "NOTE ...") as it is made, so a run shows what it found even
// when a later step hangs or crashes.
class Findings {
public:
    bool check(bool ok, const QString &name, const QString &figures);
    void skip(const QString &name, const QString &why);
    void note(const QString &name, const QString &text);
    int exitCode() const { return m_failures > 0 ? 1 : 0; }

private:
    int m_failures = 0;
};

// User plus system CPU time of this process, in seconds.
double cpuSeconds();
// Resident set size of this process, in MiB.
double residentMiB();
// Monotonic clock, in seconds.
double wallSeconds();

// The share of one core that this process uses while its event loop runs
// for the given time, in percent.
double cpuPercentOver(int ms);

// How the cases watch for boxes: each is dismissed after a short while, and
// the watcher looks rarely (every 20 ms) so that it costs next to nothing in
// the CPU figures.
constexpr int boxDismissMs = 100;
constexpr int boxPollMs = 20;

// A left click, then the events it queued.
void click(QWidget *widget);

// What the cases that run against a live board start from: a board on a
// pseudo-terminal, Com1 pointed at it, a counter of the boxes that come up,
// and the window connected to the board.
struct ConnectedBoard {
    ConnectedBoard();
    ~ConnectedBoard();

    // Records "<name>/connect": whether the window opened the board.
    bool connected(Findings &findings, const QString &name) const;

    PtyBoard board;
    MessageBoxWatcher boxes { boxDismissMs, boxPollMs };
    std::unique_ptr<TForm1> form;
};
int runOverflow(const Options &options);

QString quoted(const QString &text);

int runHoldPanel(const QString &device);
int runFlood(const Options &options);
int runFaults(const Options &options);
int runPermissionChild(const Options &options);
int runHold(const QString &device);
int runRandomInput(const Options &options);
int runPresses(const Options &options);
int runLedPaint(const Options &options);
int runConnectLoop(const Options &options);

} // namespace Reliability
