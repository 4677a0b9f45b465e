/*
 * Turns events on the line into debug text. ExplainFrame does the main work: it decodes a frame as
 * the panel does, sets that against the board's own framing, and names the bytes on which the two
 * disagree. LineTracer keeps the state between calls, namely the timer started by opened() and the
 * Context that one traced read hands to the next. The trace functions only format, since their
 * inline callers test the category first; opened() tests it itself.
 */
#include "app/serial/linetrace.h"

#include "app/serial/boardprotocol.h"
#include "app/serial/serialfailures.h"

#include <QFile>
#include <QObject>
#include <QStringList>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcLine, "tervane.line", QtInfoMsg)

namespace {

QString label(short port, const QByteArray &given, const QByteArray &target)
{
    return SerialFailures::PortLabel(port, QFile::decodeName(given), QFile::decodeName(target));
}

} // namespace

namespace LineTrace {

namespace {

const QString splitValue = u"the value of a temperature split across reads, taken as a code"_s;
const QString valueInNextRead = u"its value comes in the next read and is taken as a code"_s;

QString hexByte(char byte)
{
    return Hex(QByteArray(1, byte));
}

// The report a code stands for ("Relay1 Off", "temperature"), or nothing
// for an unlisted byte.
QString codeName(char code)
{
    if (code == BoardProtocol::TemperatureCode)
        return u"temperature"_s;
    // The temperature code was handled above, so the 0 is never shown.
    return ReportText(code, 0);
}

QString lost(char byte, const QString &why)
{
    const QString name = codeName(byte);
    return u"lost "_s + hexByte(byte) + (name.isEmpty() ? QString() : u" ("_s + name + u')')
        + u": "_s + why;
}

} // namespace

QString Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

QString ReportText(char code, int value)
{
    // The cast keeps the low eight bits, which DecodeFrame reads as unsigned: a byte 0xC8 that
    // arrives here as -56 is still shown as 200.
    const std::optional<BoardProtocol::Report> report
        = BoardProtocol::DecodeFrame(QByteArray(1, code) + char(value));
    if (!report)
        return QString();
    using Kind = BoardProtocol::Report::Kind;
    switch (report->kind) {
    case Kind::Temperature:
        return u"Temp: "_s + QString::number(report->number);
    case Kind::Relay:
        return u"Relay%1 %2"_s.arg(report->number).arg(report->on ? u"On"_s : u"Off"_s);
    case Kind::Input:
        return u"Input%1 %2"_s.arg(report->number).arg(report->on ? u"On"_s : u"Off"_s);
    }
    return QString();
}

// Example: a read of 2B alone shows "Temp: 0" and leaves valueNext set. If 31 35 follows, 31 is
// shown as "Relay1 On" with a note that it was really the temperature's value, 35 is listed as
// lost, and valueNext ends false.
Reading ExplainFrame(const QByteArray &frame, Context before)
{
    // An empty read consumes nothing, so a value still awaited stays awaited.
    if (frame.isEmpty())
        return { u"nothing"_s, before };
    const char first = frame.at(0);
    const bool hasSecond = frame.size() > 1;
    const bool firstIsTemperature = first == BoardProtocol::TemperatureCode;
    // The panel takes the first byte as a code; as the board sent it, it is
    // the value of a temperature when the last read ended in that code.
    const bool firstIsValue = before.valueNext;

    QStringList parts;
    // A missing second byte counts as 0, just as DecodeFrame treats it, so the text matches what
    // the panel made of the frame.
    const QString shown = ReportText(first, hasSecond ? frame.at(1) : 0);
    if (shown.isEmpty())
        parts << (firstIsValue
                ? u"lost "_s + hexByte(first) + u": "_s + splitValue + u" (unlisted)"_s
                : lost(first, u"unlisted code"_s));
    else if (firstIsValue)
        parts << shown + u" (from "_s + hexByte(first) + u", "_s + splitValue + u')';
    else if (firstIsTemperature && !hasSecond)
        parts << shown + u" (a temperature split across reads: "_s + valueInNextRead + u')';
    else
        parts << shown;

    if (hasSecond) {
        const char second = frame.at(1);
        // When the first byte is a genuine temperature code, the second is its value and nothing
        // is lost.
        if (firstIsTemperature) {
            // Taken as the temperature's value; the board sent it as a code
            // when the first byte was itself a value.
            if (firstIsValue)
                parts << lost(second, u"taken as the temperature's value"_s);
        } else if (second == BoardProtocol::TemperatureCode) {
            parts << lost(second, u"two reports in one read; "_s + valueInNextRead);
        } else if (codeName(second).isEmpty()) {
            parts << lost(second, u"unlisted code"_s);
        } else {
            parts << lost(second,
                shown.isEmpty() ? u"in one read with an unlisted code"_s
                                : u"two reports in one read"_s);
        }
    }

    // The board's own framing: a temperature code, then its value.
    bool valueNext = before.valueNext;
    // A byte after a pending code is a value even if it equals the temperature code: 2B 2B,
    // starting with nothing pending, gives true and then false.
    for (const char byte : frame)
        valueNext = !valueNext && byte == BoardProtocol::TemperatureCode;
    return { parts.join(u"; "_s), Context { valueNext } };
}

} // namespace LineTrace

void LineTracer::opened(short port, const QByteArray &given, const QByteArray &target,
    const QString &settings, bool dtr, bool rts)
{
    // The timer and context are reset before the category is tested, so a trace switched on later
    // still counts from this opening and inherits no pending value from an earlier one.
    m_opened.start();
    m_context = {};
    if (!enabled())
        return;
    const auto onOff = [](bool on) { return on ? u"on"_s : u"off"_s; };
    // The arg() overload with several texts fills all markers in one pass, so a "%1" inside a
    // device name is left alone.
    qCDebug(lcLine).noquote() << u"open %1: %2, DTR %3, RTS %4"_s.arg(
        label(port, given, target), settings, onOff(dtr), onOff(rts));
}

qint64 LineTracer::sinceOpened() const
{
    // Before the first opening the timer is invalid and its elapsed time undefined, so 0 stands
    // in.
    return m_opened.isValid() ? m_opened.elapsed() : 0;
}

void LineTracer::traceClosed(short port, const QByteArray &given, const QByteArray &target) const
{
    qCDebug(lcLine).noquote() << u"close %1 at %2 ms"_s.arg(
        label(port, given, target), QString::number(sinceOpened()));
}

void LineTracer::traceReturned(short port, const QByteArray &given, const QByteArray &target) const
{
    qCDebug(lcLine).noquote() << u"returned %1: the device is back and open again"_s.arg(
        label(port, given, target));
}

// The parameter hides the label() helper here; the text must arrive ready-made.
void LineTracer::traceGone(const QString &label) const
{
    qCDebug(lcLine).noquote() << u"gone %1 at %2 ms: the device vanished; the port is closed"_s.arg(
        label, QString::number(sinceOpened()));
}

void LineTracer::traceSent(char byte, const QObject *sender) const
{
    QString from = u"nothing"_s;
    if (sender) {
        from = sender->objectName();
        // A sender without an object name is shown by its class name, and a null sender as
        // "nothing".
        if (from.isEmpty())
            from = QString::fromLatin1(sender->metaObject()->className());
    }
    // Relay commands share their codes with relay reports, so the report text also names the
    // command: 0x32 gives "Relay2 On".
    const QString command = LineTrace::ReportText(byte, 0);
    qCDebug(lcLine).noquote() << u"sent %1%2 from %3 at %4 ms"_s.arg(
        LineTrace::Hex(QByteArray(1, byte)),
        command.isEmpty() ? QString() : u" ("_s + command + u')', from,
        QString::number(sinceOpened()));
}

void LineTracer::traceRead(const QByteArray &frame)
{
    const LineTrace::Reading reading = LineTrace::ExplainFrame(frame, m_context);
    // The next read is explained from this state, so frames must be passed in the order they were
    // read.
    m_context = reading.after;
    qCDebug(lcLine).noquote() << u"read %1 at %2 ms: %3"_s.arg(
        LineTrace::Hex(frame), QString::number(sinceOpened()), reading.text);
}

void LineTracer::traceDropped(qsizetype count, qsizetype limit) const
{
    qCDebug(lcLine).noquote()
        << u"%1 bytes dropped at %2 ms: the input is full (%3 bytes wait unread)"_s.arg(
               QString::number(count), QString::number(sinceOpened()), QString::number(limit));
}

// Being static, this has no opening time to give, and a failure can be traced without a tracer
// object.
void LineTracer::traceFailure(const QString &what)
{
    qCDebug(lcLine).noquote() << u"failure: "_s + what;
}
