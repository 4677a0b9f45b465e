#include "harness.h"

#include "app/mainform.h"
#include "app/serial/boardprotocol.h"
#include "app/serial/serialcontrol.h"
#include "ptyboard.h"
#include "toolkit/label.h"
#include "toolkit/speedbutton.h"
#include "toolkit/timer.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <random>
#include <thread>

using namespace Qt::StringLiterals;

namespace Reliability {

namespace {

// The board holds back its next bytes while this many wait unread in the
// panel, a sixteenth of what the panel keeps (TMSComm::InputLimit). The case
// is about what random bytes do to the panel, not about input beyond that
// limit: the overflow case checks the panel's report for that, and a report
// here would come at a time that depends on the seed and the run's length.
constexpr int holdBackAt = 16 * 1024;
static_assert(holdBackAt * 8 < TMSComm::InputLimit);

} // namespace

int runRandomInput(const Options &options)
{
    Findings findings;
    const QString name = u"input/random bytes"_s;
    ConnectedBoard session;
    if (!session.connected(findings, name))
        return findings.exitCode();
    PtyBoard &board = session.board;
    const MessageBoxWatcher &boxes = session.boxes;
    const std::unique_ptr<TForm1> &form = session.form;

    const std::uint32_t seed = options.seed ? *options.seed : std::random_device {}();
    findings.note(
        name, u"seed %1 (--seed %1 sends the same bytes in the same order again)"_s.arg(seed));

    // What waits unread in the panel, as each tick of its timer finds it
    // (the tick's own handler runs inside, as the panel has it).
    std::atomic<int> waiting { 0 };
    int mostWaiting = 0;
    form->Timer1->setOnTimer([&](QObject *sender) {
        const int now = form->MSComm1->InBufferCount();
        waiting = now;
        mostWaiting = qMax(mostWaiting, now);
        form->Timer1Timer(sender);
    });

    std::atomic<bool> stop { false };
    std::atomic<qint64> sent { 0 };
    std::atomic<int> holdBacks { 0 };
    // Mostly a trickle around the line rate, now and then a burst of a few
    // kilobytes, every byte value alike: about 5 KB a second, 25 times what
    // the panel reads. The bytes come from the seed alone; while the panel
    // has holdBackAt bytes waiting, the next ones wait too, so only their
    // timing depends on the run.
    std::thread writer([&] {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> byte(0, 255);
        std::uniform_int_distribution<int> trickle(0, 19);
        std::uniform_int_distribution<int> percent(0, 99);
        while (!stop) {
            const int count = percent(random) == 0 ? 4096 : trickle(random);
            QByteArray bytes(count, Qt::Uninitialized);
            for (char &c : bytes)
                c = char(byte(random));
            if (waiting >= holdBackAt)
                ++holdBacks;
            while (waiting >= holdBackAt && !stop)
                QThread::msleep(10);
            if (stop)
                break;
            board.send(bytes);
            sent += count;
            QThread::msleep(10);
        }
    });

    // The event loop's pulse: the longest gap between two 20 ms timeouts.
    QElapsedTimer pulse;
    pulse.start();
    qint64 longestGap = 0;
    QTimer heartbeat;
    heartbeat.setInterval(20);
    QObject::connect(&heartbeat, &QTimer::timeout, &heartbeat,
        [&] { longestGap = qMax(longestGap, pulse.restart()); });
    heartbeat.start();

    // A relay press every quarter second: its byte must reach the board
    // while the input goes on.
    QByteArray pressed;
    QByteArray arrived;
    int slowAnswers = 0;
    qint64 slowest = 0;
    const double end = wallSeconds() + options.seconds;
    int press = 0;
    const QRegularExpression relayCaption(u"^Relay[1-4] O(n|ff)$"_s);
    bool captionsValid = true;
    while (wallSeconds() < end) {
        TSpeedButton *const buttons[] = { form->R1Onbtn, form->R1Offbtn, form->R2Onbtn,
            form->R2Offbtn, form->R3Onbtn, form->R3Offbtn, form->R4Onbtn, form->R4Offbtn };
        const int button = press++ % 8;
        QElapsedTimer answer;
        answer.start();
        click(buttons[button]);
        pressed.append(BoardProtocol::BoardCommand(button / 2 + 1, button % 2 == 0));
        arrived.append(board.received(1, 2000));
        slowest = qMax(slowest, answer.elapsed());
        if (answer.elapsed() > 500)
            ++slowAnswers;
        for (const TLabel *label : { form->R1lbl, form->R2lbl, form->R3lbl, form->R4lbl })
            captionsValid = captionsValid && relayCaption.match(label->Caption()).hasMatch();
        runEventLoopFor(250);
    }
    stop = true;
    writer.join();
    heartbeat.stop();

    findings.note(name,
        u"%1 random bytes in %2 s; %3 relay presses meanwhile; up to %4 bytes "
        u"waiting in the panel (it keeps %5); the board held back %6 times "
        u"while %7 or more waited"_s.arg(sent)
            .arg(options.seconds)
            .arg(press)
            .arg(mostWaiting)
            .arg(TMSComm::InputLimit)
            .arg(holdBacks)
            .arg(holdBackAt));
    findings.check(arrived == pressed && slowAnswers == 0, name + u"/presses answered"_s,
        u"%1 of %2 press bytes at the board in order, slowest %3 ms (limit 500 ms)"_s
            .arg(arrived == pressed ? pressed.size() : arrived.size())
            .arg(pressed.size())
            .arg(slowest));
    findings.check(longestGap < 500, name + u"/responsive"_s,
        u"longest gap between 20 ms timer ticks %1 ms (limit 500 ms)"_s.arg(longestGap));
    findings.check(captionsValid && boxes.count() == 0 && form->MSComm1->PortOpen(),
        name + u"/no crash, no report"_s,
        u"relay labels %1, %2 error boxes, port %3; the window is still there"_s
            .arg(captionsValid ? u"valid"_s : u"INVALID"_s)
            .arg(boxes.count())
            .arg(form->MSComm1->PortOpen() ? u"open"_s : u"closed"_s));
    return findings.exitCode();
}

} // namespace Reliability
