/*
 * Drives the panel window through serial-port failures and checks that it copes: one matching
 * message box, a nearly idle process and a closed port. A scenario points Com1 at a device, starts
 * the box watcher, creates the window and lets judgeFault() give the verdict. The cases that need
 * a second process start this same executable in another mode. A holder prints "held" once it has
 * the device and keeps it until its stdin closes, while the unprivileged run reports through its
 * exit status.
 */
#include "harness.h"

#include "app/mainform.h"
#include "app/serial/boardprotocol.h"
#include "app/serial/serialcontrol.h"
#include "ptyboard.h"
#include "toolkit/application.h"
#include "toolkit/exception.h"
#include "toolkit/label.h"
#include "toolkit/speedbutton.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace Reliability {

namespace {

constexpr double cpuLimit = 1.0; // percent of one core

// How long the CPU is measured after each fault: 5 s, 2 s in the short run.
int cpuWindowMs(const Options &options)
{
    return options.shortRun ? 2000 : 5000;
}

// After a fault: the reports it gave, then the CPU the process uses while
// the window goes on ticking.
bool judgeFault(Findings &findings, const QString &name, MessageBoxWatcher &boxes,
    const QString &expected, TForm1 &form, const Options &options)
{
    // The report is queued after the failing handler; give it time to come
    // and go, then measure with nothing on screen.
    waitFor([&] { return boxes.count() > 0 && !boxes.isOpen(); }, 3000, 5);
    // A second box that comes up late still has to be counted, so the loop runs on a little after
    // the first one has closed.
    runEventLoopFor(300);
    // The watcher's own polling would add to the CPU figure, so it looks only every 250 ms during
    // the measurement. The usual interval is restored afterwards because a caller may go on using
    // the same watcher, as the coming back case does.
    boxes.setPollInterval(250);
    const double cpu = cpuPercentOver(cpuWindowMs(options));
    boxes.setPollInterval(boxPollMs);
    const QRegularExpression pattern(expected);
    const bool oneReport = boxes.count() == 1 && boxes.mostOpenAtOnce() == 1;
    // The text is read only when there is exactly one report, so at(0) is never reached on an
    // empty list.
    const bool clear = oneReport && pattern.match(boxes.texts().at(0)).hasMatch();
    // The CPU comparison is strict: over a 5 s window, 50 ms of CPU time is 1 % and already fails.
    return findings.check(oneReport && clear && cpu < cpuLimit && !form.MSComm1->PortOpen(), name,
        u"%1 report(s)%2, CPU %3 % over %4 s after the fault (limit %5 %), "
        u"port %6"_s.arg(boxes.count())
            .arg(boxes.count() > 0 ? u": "_s + boxes.texts().join(u" | "_s) : QString())
            .arg(cpu, 0, 'f', 2)
            .arg(cpuWindowMs(options) / 1000.0, 0, 'f', 1)
            .arg(cpuLimit, 0, 'f', 0)
            .arg(form.MSComm1->PortOpen() ? u"open"_s : u"closed"_s));
}

bool connectFault(Findings &findings, const QString &name, const QString &device,
    const QString &expected, const Options &options)
{
    // Com1 has to point at the device before the window connects, and the watcher has to exist by
    // then too, so that a report raised while connecting is counted.
    pointCom1At(device);
    MessageBoxWatcher boxes(boxDismissMs, boxPollMs);
    auto form = connectedWindow();
    return judgeFault(findings, name, boxes, expected, *form, options);
}

TSpeedButton *relayButton(TForm1 &form, int index)
{
    // On and off alternate, relay by relay. relayByte() derives its command from the same index,
    // so a change of order here has to be made there as well.
    TSpeedButton *const buttons[] = { form.R1Onbtn, form.R1Offbtn, form.R2Onbtn, form.R2Offbtn,
        form.R3Onbtn, form.R3Offbtn, form.R4Onbtn, form.R4Offbtn };
    return buttons[index % 8];
}

char relayByte(int index)
{
    // Index 5 gives 5 / 2 + 1 = relay 3 and, being odd, off, which matches R3Offbtn at position 5
    // in relayButton(). Index 8 wraps round to relay 1 on.
    const int button = index % 8;
    return BoardProtocol::BoardCommand(button / 2 + 1, button % 2 == 0);
}

// A second process (the harness in a hold mode) holds the device by one
// name while the window connects by another.
void heldWhileConnecting(Findings &findings, const QString &name, const QString &holdMode,
    const QString &heldAs, const QString &connectAs, const QString &expected,
    const Options &options)
{
    QProcess holder;
    // Only stderr is passed through; stdout stays readable here because the holder announces
    // itself on it.
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start(QCoreApplication::applicationFilePath(), { holdMode, heldAs });
    // A holder that cannot open the device prints a "failed: ..." line instead, which ends the
    // wait early and leaves held false.
    const bool held = waitFor([&] { return holder.canReadLine(); }, 10000, 5)
        && holder.readLine().trimmed() == "held";
    // Without a holder the window would simply connect, so the fault is tried only once the device
    // is known to be taken.
    if (findings.check(held, name + u"/holder"_s,
            u"a second process (pid %1, %2) holds %3"_s.arg(
                QString::number(holder.processId()), holdMode, heldAs)))
        connectFault(findings, name, connectAs, expected, options);
    // End of file on its stdin is the holder's signal to leave. If it has not gone within 5 s it
    // is killed, so that it does not keep the device into the next case.
    holder.closeWriteChannel();
    if (!holder.waitForFinished(5000)) {
        holder.kill();
        holder.waitForFinished(5000);
    }
}

void heldByAnotherProgram(Findings &findings, const Options &options)
{
    PtyBoard board;
    heldWhileConnecting(findings, u"faults/held by another program"_s, u"hold"_s, board.path(),
        board.path(), u"is in use by another program"_s, options);
}

// Two panels on one device by different names: a link and the device's own
// name, either way round. The lock is the device's, so the second is refused.
void heldByAnotherPanelUnderAnotherName(Findings &findings, const Options &options)
{
    PtyBoard board;
    QTemporaryDir folder;
    const QString link = folder.path() + u"/com1"_s;
    QFile::link(board.path(), link);
    // Starts with the parenthesis that closes the "Com1 (" opened in both patterns below. The
    // paths between them are escaped because they are matched literally.
    const QString inUse = u"\\) is in use by another program"_s;
    heldWhileConnecting(findings, u"faults/held by another panel through a link"_s, u"hold-panel"_s,
        link, board.path(), u"^Com1 \\("_s + QRegularExpression::escape(board.path()) + inUse,
        options);
    // When the window connects through the link, the report is expected to give both names: the
    // link it was told to use and the device behind it.
    heldWhileConnecting(findings, u"faults/held by another panel, connecting through a link"_s,
        u"hold-panel"_s, board.path(), link,
        u"^Com1 \\("_s + QRegularExpression::escape(link) + u", which is "_s
            + QRegularExpression::escape(board.path()) + inUse,
        options);
}

void notPermitted(Findings &findings, const Options &options)
{
    const QString name = u"faults/not permitted"_s;
    // Only root can switch to another user id, so an ordinary run records a skip, which does not
    // count as a failure.
    if (::geteuid() != 0) {
        findings.skip(name, u"needs root to run a process as another user (setpriv)"_s);
        return;
    }
    // The pseudo-terminal belongs to root (mode 620, group tty); the panel
    // runs as nobody without groups.
    PtyBoard board;
    // QTemporaryDir creates a folder that only its owner can enter, so it is handed to uid 65534.
    // The child uses it as both its home and its runtime directory.
    QTemporaryDir runtime;
    const QByteArray runtimePath = QFile::encodeName(runtime.path());
    [[maybe_unused]] const int owned = ::chown(runtimePath.constData(), 65534, 65534);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // runPermissionChild() reads the device path back from this variable.
    environment.insert(u"TERVANE_COM1"_s, board.path());
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    environment.insert(u"HOME"_s, runtime.path());
    child.setProcessEnvironment(environment);
    // Supplementary groups are cleared as well; otherwise the child would keep those of root and
    // might reach the device through one of them.
    QStringList arguments = { u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s,
        QCoreApplication::applicationFilePath(), u"permission-child"_s };
    // Passed on so that the child measures CPU over the same window as this run.
    if (options.shortRun)
        arguments << u"--short"_s;
    child.start(u"setpriv"_s, arguments);
    const bool finished = child.waitForFinished(30000);
    if (!finished) {
        child.kill();
        child.waitForFinished(5000);
    }
    // The child prints its own findings to the shared output. A failed check there makes its exit
    // code 1, which fails this one too and so reaches the parent's exit status.
    findings.check(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
        name + u"/unprivileged run"_s,
        u"the run as uid 65534 ended with status %1"_s.arg(child.exitCode()));
}

} // namespace

// Holds the device through a plain QSerialPort, as a foreign program would, whereas runHoldPanel()
// goes through the panel's own TMSComm.
int runHold(const QString &device)
{
    QSerialPort port(device);
    if (!port.open(QIODevice::ReadWrite)) {
        std::printf("failed: %s\n", qPrintable(port.errorString()));
        return 1;
    }
    std::printf("held\n");
    // Stdout is a pipe here and therefore buffered: without the flush the parent would not see the
    // line and would give up after 10 s.
    std::fflush(stdout);
    // Holds the device until the parent closes our stdin.
    char byte = 0;
    // Blocks until read() returns 0 at end of file. The port is closed when it goes out of scope
    // on return.
    while (::read(STDIN_FILENO, &byte, 1) > 0) { }
    return 0;
}

int runHoldPanel(const QString &device)
{
    pointCom1At(device);
    TMSComm serial;
    // A refused open arrives as an exception here, not as a return value. It is turned into the
    // same "failed: ..." line that runHold() prints.
    try {
        serial.setCommPort(1);
        serial.setPortOpen(true);
    } catch (const Exception &error) {
        std::printf("failed: %s\n", qPrintable(error.message()));
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) > 0) { }
    return 0;
}

// Runs in the process started by notPermitted(), already without privileges. The exit code is the
// only result the parent evaluates.
int runPermissionChild(const Options &options)
{
    Findings findings;
    const QString device = qEnvironmentVariable("TERVANE_COM1");
    connectFault(findings, u"faults/not permitted"_s, device,
        u"permission denied; add your user to the dialout group"_s, options);
    return findings.exitCode();
}

int runFaults(const Options &options)
{
    Findings findings;
    connectFault(findings, u"faults/device missing"_s, u"/dev/tervane-reliability-missing"_s,
        u"^Com1 \\(/dev/tervane-reliability-missing\\) does not exist"_s, options);
    connectFault(findings, u"faults/not a serial device"_s, u"/dev/null"_s,
        u"^Com1 \\(/dev/null\\) is not a serial device"_s, options);
    heldByAnotherProgram(findings, options);
    heldByAnotherPanelUnderAnotherName(findings, options);
    notPermitted(findings, options);

    // A bare pseudo-terminal is not waited for: its number goes to the next
    // program that opens one.
    const QString gone
        = u"is gone: the device was removed or closed; connect again when it is back"_s;
    {
        const QString name = u"faults/vanishing while open"_s;
        auto board = std::make_unique<PtyBoard>();
        pointCom1At(board->path());
        MessageBoxWatcher boxes(boxDismissMs, boxPollMs);
        auto form = connectedWindow();
        // Lets the connected window settle, so that the device disappears from under an open port
        // and not in the middle of connecting.
        runEventLoopFor(200);
        board->vanish();
        judgeFault(findings, name, boxes, gone, *form, options);
    }
    {
        const QString name = u"faults/vanishing in a burst of presses"_s;
        auto board = std::make_unique<PtyBoard>();
        pointCom1At(board->path());
        MessageBoxWatcher boxes(boxDismissMs, boxPollMs);
        auto form = connectedWindow();
        constexpr int pressesBefore = 500;
        QByteArray expected;
        // The 500 presses go round the eight buttons 62 times and then through the first four, so
        // the last one is relay 2 off. The expected bytes are collected in the same order.
        for (int i = 0; i < pressesBefore; ++i) {
            click(relayButton(*form, i));
            expected.append(relayByte(i));
        }
        // Waiting for these bytes before the device goes keeps them apart from the presses that
        // are bound to fail.
        const QByteArray arrived = board->received(pressesBefore, 5000);
        findings.check(arrived == expected, name + u"/before"_s,
            u"%1 presses before the device goes: %2 bytes at the board, %3"_s.arg(pressesBefore)
                .arg(arrived.size())
                .arg(arrived == expected ? u"in order"_s : u"NOT in order"_s));
        board->vanish();
        // The operator goes on pressing until the report comes up.
        int pressesAfter = 0;
        // The presses stop at a counted box or at an error already showing that the watcher has
        // not counted yet. The limits of 20000 presses and 5 s end the loop if no report comes.
        const double vanished = wallSeconds();
        while (boxes.count() == 0 && !TApplication::instance()->isShowingError()
            && pressesAfter < 20000 && wallSeconds() - vanished < 5) {
            click(relayButton(*form, pressesAfter++));
        }
        findings.note(
            name, u"%1 presses after the device went, until the report came"_s.arg(pressesAfter));
        // However many presses failed after the device went, they have to add up to a single
        // report.
        judgeFault(findings, name, boxes, gone, *form, options);

        const QString back = u"faults/coming back"_s;
        // The new board is created before the old one is released, so its path may differ and Com1
        // has to be pointed again. The window and the watcher are kept, since recovery without a
        // restart is what is tested.
        board = std::make_unique<PtyBoard>();
        pointCom1At(board->path());
        connectCom1(*form);
        const bool open = form->MSComm1->PortOpen();
        click(form->R2Onbtn);
        const QByteArray command = board->received(1, 3000);
        // The board's answer to the press; the label is expected to change on this report.
        board->send("2");
        const bool shown = waitFor([&] { return form->R2lbl->Caption() == u"Relay2 On"; }, 3000, 5);
        // The count is still 1 from the vanishing, so reconnecting must not add a box. The figures
        // subtract that first one.
        findings.check(open && command == QByteArray(1, BoardProtocol::BoardCommand(2, true))
                && shown && boxes.count() == 1,
            back,
            u"Connect after the device came back: port %1, the board got %2, "
            u"\"Relay2 On\" %3, %4 new report(s)"_s.arg(open ? u"open"_s : u"closed"_s)
                .arg(quoted(QString::fromLatin1(command)))
                .arg(shown ? u"shown"_s : u"not shown"_s)
                .arg(boxes.count() - 1));
    }
    return findings.exitCode();
}

} // namespace Reliability
