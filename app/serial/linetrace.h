#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QString>

class QObject;

// "tervane.line": what passes on the board's line, for whoever writes the
// board's firmware. Its lines are debug messages and its level is Info, so
// it stays silent unless a rule turns it on:
//   QT_LOGGING_RULES="tervane.line.debug=true"
Q_DECLARE_LOGGING_CATEGORY(lcLine)

namespace LineTrace {

// What a read leaves to the next one, as the board sends its reports: a
// temperature code whose value byte has not been read yet.
struct Context {
    bool valueNext = false;
};

struct Reading {
    // "Relay1 On; lost 35 (Relay1 Off): two reports in one read"
    QString text;
    Context after;
};

// What the panel made of one frame (the one or two bytes of a read) read
// after `before`: the report it showed, and every byte the framing lost and
// why. The panel decodes each frame on its own; the board's reports run
// across reads, and where the two part, reports are lost or made up.
Reading ExplainFrame(const QByteArray &frame, Context before);

// "Relay2 On", "Input3 Off", "Temp: 25": as the window shows the report.
QString ReportText(char code, int value);

// "31 35"
QString Hex(const QByteArray &bytes);

} // namespace LineTrace

// The trace of one serial control's line: how long it has been open, and
// what its last read left to the next. Each call costs one test of the
// category and does nothing more while it is off.
class LineTracer {
public:
    // The port opened: the device as given and as resolved, the settings.
    void opened(short port, const QByteArray &given, const QByteArray &target,
        const QString &settings, bool dtr, bool rts);
    // The port that was open closes on request.
    void closed(short port, const QByteArray &given, const QByteArray &target) const
    {
        if (enabled())
            traceClosed(port, given, target);
    }
    // The device that vanished came back and is open again.
    void returned(short port, const QByteArray &given, const QByteArray &target) const
    {
        if (enabled())
            traceReturned(port, given, target);
    }
    // The open device failed and has been closed.
    void gone(const QString &label) const
    {
        if (enabled())
            traceGone(label);
    }
    // A byte queued to the board, and the button or call that sent it.
    void sent(char byte, const QObject *sender) const
    {
        if (enabled())
            traceSent(byte, sender);
    }
    // One tick's read.
    void read(const QByteArray &frame)
    {
        if (Q_UNLIKELY(m_category.isDebugEnabled()))
            traceRead(frame);
    }
    // `count` bytes that arrived while the input held `limit`, dropped.
    void dropped(qsizetype count, qsizetype limit) const
    {
        if (count > 0 && enabled())
            traceDropped(count, limit);
    }
    // A refusal of the serial control.
    static void failure(const QString &what)
    {
        if (enabled())
            traceFailure(what);
    }

private:
    static bool enabled() { return lcLine().isDebugEnabled(); }
    void traceClosed(short port, const QByteArray &given, const QByteArray &target) const;
    void traceReturned(short port, const QByteArray &given, const QByteArray &target) const;
    void traceGone(const QString &label) const;
    void traceSent(char byte, const QObject *sender) const;
    void traceRead(const QByteArray &frame);
    void traceDropped(qsizetype count, qsizetype limit) const;
    static void traceFailure(const QString &what);
    qint64 sinceOpened() const;

    // Held, so that a read asks the category without a call.
    const QLoggingCategory &m_category = lcLine();
    QElapsedTimer m_opened;
    LineTrace::Context m_context;
};
