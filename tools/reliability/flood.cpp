#include "harness.h"

#include "app/mainform.h"
#include "app/serial/serialcontrol.h"
#include "ptyboard.h"
#include "toolkit/exception.h"
#include "toolkit/label.h"
#include "toolkit/timer.h"

#include <QThread>

#include <atomic>
#include <malloc.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace Reliability {

namespace {

constexpr int lineRate = 960; // 9600 baud, 8N1: ten bit times a byte

// Every report is a relay 1 report padded to a whole frame, alternating on
// ("1x") and off ("5x"): each frame the panel polls holds exactly one report
// and every report changes the relay 1 label. So the number of label changes
// is the number of reports acted on, and each change must be the other one.
const QByteArray onReport("1x");
const QByteArray offReport("5x");

QByteArray reportBytes(qint64 firstByte, qint64 count)
{
    QByteArray bytes;
    bytes.reserve(count);
    for (qint64 i = firstByte; i < firstByte + count; ++i) {
        const QByteArray &report = (i / 2) % 2 == 0 ? onReport : offReport;
        bytes.append(report.at(i % 2));
    }
    return bytes;
}

// Heap bytes in use, over every arena.
double heapInUseMiB()
{
    const struct mallinfo2 info = ::mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

} // namespace

int runFlood(const Options &options)
{
    Findings findings;
    const QString name = u"flood"_s;
    ConnectedBoard session;
    if (!session.connected(findings, name))
        return findings.exitCode();
    PtyBoard &board = session.board;
    const MessageBoxWatcher &boxes = session.boxes;
    const std::unique_ptr<TForm1> &form = session.form;

    qint64 acted = 0;
    qint64 outOfOrder = 0;
    qint64 ticks = 0;
    qint64 idleWithFrame = 0;
    short mostWaiting = 0;
    QString shown = form->R1lbl->Caption();
    // The timer's own handler, with a count around it.
    form->Timer1->setOnTimer([&](QObject *sender) {
        ++ticks;
        const short waiting = form->MSComm1->InBufferCount();
        mostWaiting = qMax(mostWaiting, waiting);
        form->Timer1Timer(sender);
        const QString now = form->R1lbl->Caption();
        if (now == shown) {
            if (waiting >= 2)
                ++idleWithFrame;
            return;
        }
        ++acted;
        const QString expected = acted % 2 == 1 ? u"Relay1 On"_s : u"Relay1 Off"_s;
        if (now != expected)
            ++outOfOrder;
        shown = now;
    });

    // Warm up with a few hundred reports so that what the first reports
    // allocate for good (fonts, glyph caches, buffers) is in the start level.
    const qint64 warmUpBytes = 400;
    board.send(reportBytes(0, warmUpBytes));
    waitFor([&] { return acted == warmUpBytes / 2; }, 20000, 5);
    runEventLoopFor(500);
    ::malloc_trim(0);
    const double rssStart = residentMiB();
    const double heapStart = heapInUseMiB();

    const qint64 floodBytes = qint64(options.seconds) * lineRate;
    std::atomic<qint64> written { 0 };
    const double floodStart = wallSeconds();
    const qint64 ticksBeforeFlood = ticks;
    const QByteArray all = reportBytes(warmUpBytes, floodBytes);
    // Whole reports at a time, as a board sends them. A tick that found half
    // of one waiting (the writer held up just after the first byte) would
    // take that byte alone, and the framing would read every report after it
    // out of step.
    std::thread writer([&] {
        while (written < floodBytes) {
            const qint64 dueReports = qint64((wallSeconds() - floodStart) * lineRate / 2) + 1;
            const qint64 due = qMin(floodBytes, 2 * dueReports);
            if (due > written) {
                board.send(QByteArray::fromRawData(all.constData() + written, due - written));
                written = due;
            } else {
                QThread::usleep(500);
            }
        }
    });
    double rssPeak = rssStart;
    double heapPeak = heapStart;
    const auto sample = [&] {
        rssPeak = qMax(rssPeak, residentMiB());
        heapPeak = qMax(heapPeak, heapInUseMiB());
    };
    while (written < floodBytes) {
        runEventLoopFor(200);
        sample();
    }
    writer.join();
    const double floodEnd = wallSeconds();
    const double sendRate = double(floodBytes) / (floodEnd - floodStart);
    const qint64 reportsSent = (warmUpBytes + floodBytes) / 2;
    const qint64 actedAtFloodEnd = acted;

    // The panel takes one frame a tick: the backlog drains at its own pace.
    // Give up when nothing has moved for ten seconds.
    qint64 lastActed = acted;
    double lastProgress = wallSeconds();
    while (acted < reportsSent && wallSeconds() - lastProgress < 10) {
        runEventLoopFor(200);
        sample();
        if (acted != lastActed) {
            lastActed = acted;
            lastProgress = wallSeconds();
        }
    }
    const double drainEnd = wallSeconds();
    runEventLoopFor(1000);
    const double rssDrained = residentMiB();
    const double heapEnd = heapInUseMiB();
    // What the allocator keeps for later is not the panel's: hand it back
    // before the comparison.
    ::malloc_trim(0);
    const double rssEnd = residentMiB();

    findings.note(name,
        u"%1 bytes sent in %2 s (%3 B/s, line rate %4 B/s): %5 reports"_s.arg(floodBytes)
            .arg(floodEnd - floodStart, 0, 'f', 1)
            .arg(sendRate, 0, 'f', 0)
            .arg(lineRate)
            .arg(reportsSent));
    const double pollRate = double(ticks - ticksBeforeFlood) / (drainEnd - floodStart);
    findings.note(name,
        u"the panel polled %1 frames/s (%2 B/s); %3 reports acted on by the end "
        u"of the flood, backlog up to %4 bytes (InBufferCount); drained %5 s after "
        u"the flood"_s.arg(pollRate, 0, 'f', 1)
            .arg(pollRate * 2, 0, 'f', 0)
            .arg(actedAtFloodEnd)
            .arg(mostWaiting)
            .arg(drainEnd - floodEnd, 0, 'f', 1));
    findings.check(acted == reportsSent && outOfOrder == 0 && idleWithFrame == 0,
        name + u"/every report in order"_s,
        u"%1 of %2 reports acted on, %3 out of order, %4 ticks with a frame waiting "
        u"that changed nothing"_s.arg(acted)
            .arg(reportsSent)
            .arg(outOfOrder)
            .arg(idleWithFrame));
    findings.check(form->MSComm1->InBufferCount() == 0, name + u"/drained"_s,
        u"%1 bytes left waiting"_s.arg(form->MSComm1->InBufferCount()));
    const double margin = 2.0;
    findings.check(rssEnd <= rssStart + margin && heapEnd <= heapStart + margin,
        name + u"/memory back"_s,
        u"RSS %1 MiB at the start, %2 MiB at the peak, %3 MiB after draining, %4 MiB "
        u"after malloc_trim; heap in use %5 MiB at the start, %6 MiB at the peak, "
        u"%7 MiB after draining (margin %8 MiB)"_s.arg(rssStart, 0, 'f', 1)
            .arg(rssPeak, 0, 'f', 1)
            .arg(rssDrained, 0, 'f', 1)
            .arg(rssEnd, 0, 'f', 1)
            .arg(heapStart, 0, 'f', 2)
            .arg(heapPeak, 0, 'f', 1)
            .arg(heapEnd, 0, 'f', 2)
            .arg(margin, 0, 'f', 1));
    findings.check(
        boxes.count() == 0, name + u"/no error report"_s, u"%1 boxes"_s.arg(boxes.count()));
    return findings.exitCode();
}

int runOverflow(const Options &options)
{
    Findings findings;
    const QString name = u"overflow"_s;
    ConnectedBoard session;
    if (!session.connected(findings, name))
        return findings.exitCode();
    PtyBoard &board = session.board;
    const MessageBoxWatcher &boxes = session.boxes;
    TForm1 &form = *session.form;

    qint64 acted = 0;
    qint64 outOfOrder = 0;
    QString shown = form.R1lbl->Caption();
    form.Timer1->setOnTimer([&](QObject *sender) {
        form.Timer1Timer(sender);
        const QString now = form.R1lbl->Caption();
        if (now == shown)
            return;
        ++acted;
        if (now != (acted % 2 == 1 ? u"Relay1 On"_s : u"Relay1 Off"_s))
            ++outOfOrder;
        shown = now;
    });

    const qint64 warmUpBytes = 400;
    board.send(reportBytes(0, warmUpBytes));
    waitFor([&] { return acted == warmUpBytes / 2; }, 20000, 5);
    runEventLoopFor(500);
    ::malloc_trim(0);
    const double rssStart = residentMiB();
    const double heapStart = heapInUseMiB();

    // As fast as the pseudo-terminal takes it, far beyond the line rate. The
    // writer repeats one chunk: the report pattern has a period of 4 bytes.
    const qint64 floodBytes = qint64(options.longRun     ? 1000
                                      : options.shortRun ? 20
                                                         : 200)
        * 1000 * 1000;
    const QByteArray chunk = reportBytes(0, 64 * 1024);
    std::atomic<bool> done { false };
    const double floodStart = wallSeconds();
    std::thread writer([&] {
        for (qint64 written = 0; written < floodBytes; written += chunk.size())
            board.send(chunk.left(qMin<qint64>(chunk.size(), floodBytes - written)));
        done = true;
    });
    double rssPeak = rssStart;
    double heapPeak = heapStart;
    while (!done) {
        runEventLoopFor(200);
        rssPeak = qMax(rssPeak, residentMiB());
        heapPeak = qMax(heapPeak, heapInUseMiB());
    }
    writer.join();
    const double floodEnd = wallSeconds();
    waitFor([&] { return board.unreadByPanel() == 0; }, 10000, 5);
    runEventLoopFor(500);
    rssPeak = qMax(rssPeak, residentMiB());
    const double rssEnd = residentMiB();

    // What waits now, read straight from the serial control: up to the
    // first byte it dropped, it must be the stream as sent from the next
    // frame on, so the ticks still read whole reports.
    form.Timer1->setOnTimer([](QObject *) {});
    const qint64 consumed = 2 * acted;
    QByteArray waiting;
    QString failure;
    try {
        form.MSComm1->setInputLen(0);
        waiting = form.MSComm1->ReceiveData().toString().toLatin1();
    } catch (const Exception &error) {
        failure = error.message();
    }
    const qint64 contiguous = warmUpBytes + TMSComm::InputLimit - consumed;
    const QByteArray expectedHead = reportBytes(consumed, contiguous);
    const bool headKept = contiguous > 0 && waiting.startsWith(expectedHead);
    const qint64 dropped = warmUpBytes + floodBytes - consumed - waiting.size();

    findings.note(name,
        u"%1 bytes sent in %2 s (%3 MB/s)"_s.arg(floodBytes)
            .arg(floodEnd - floodStart, 0, 'f', 1)
            .arg(double(floodBytes) / 1e6 / (floodEnd - floodStart), 0, 'f', 1));
    findings.check(rssPeak <= rssStart + 8 && heapPeak <= heapStart + 8,
        name + u"/memory bounded"_s,
        u"RSS %1 MiB before the flood, %2 MiB at the peak, %3 MiB after it; heap in "
        u"use %4 MiB before, %5 MiB at the peak (limit: 8 MiB more)"_s.arg(rssStart, 0, 'f', 1)
            .arg(rssPeak, 0, 'f', 1)
            .arg(rssEnd, 0, 'f', 1)
            .arg(heapStart, 0, 'f', 2)
            .arg(heapPeak, 0, 'f', 1));
    findings.check(headKept && outOfOrder == 0 && failure.isEmpty(), name + u"/framing kept"_s,
        u"%1 reports acted on, %2 out of order; %3 bytes waiting at the end, the "
        u"first %4 of them the stream as sent: %5; %6 bytes dropped%7"_s.arg(acted)
            .arg(outOfOrder)
            .arg(waiting.size())
            .arg(contiguous)
            .arg(headKept ? u"yes"_s : u"NO"_s)
            .arg(dropped)
            .arg(failure.isEmpty() ? QString() : u"; "_s + failure));
    const bool oneReport = boxes.count() == 1
        && boxes.texts().at(0).contains(u"sends faster than the panel reads"_s);
    findings.check(oneReport, name + u"/said once"_s,
        u"%1 report(s)%2"_s.arg(boxes.count())
            .arg(boxes.count() > 0 ? u": "_s + boxes.texts().join(u" | "_s) : QString()));
    return findings.exitCode();
}

} // namespace Reliability
