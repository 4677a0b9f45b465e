/*
 * Lets tests look at and operate a program through the accessibility bus of a given session. The
 * constructor switches accessibility on and leaves a reason in m_error if it cannot. Each query
 * then runs a Python probe to its end and reads its output as one JSON object per line. Watching
 * is different: one probe stays running from startWatching to stopWatching, and its events collect
 * in m_events, where waitForEvent looks for a match. The child processes started here get their
 * bus address from environment().
 */
#include "accessibilitysession.h"

#include "testlocation.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// Limits both a one-off probe run and the wait for a watcher to report that it is ready.
constexpr int probeTimeoutMs = 30000;

// A missing key or a value that is not an array gives an empty list, and an item that is not a
// string gives an empty string.
QStringList strings(const QJsonValue &value)
{
    QStringList result;
    for (const QJsonValue &item : value.toArray())
        result.append(item.toString());
    return result;
}

} // namespace

AccessibilitySession::AccessibilitySession(const QProcessEnvironment &session)
    : m_address(session.value(u"DBUS_SESSION_BUS_ADDRESS"_s))
{
    if (m_address.isEmpty()) {
        m_error = u"the session has no D-Bus session bus"_s;
        return;
    }
    switchOn();
}

void AccessibilitySession::switchOn()
{
    // The session started the accessibility bus with its session bus
    // (session-bus.sh), as a desktop does; switch it on as Orca does.
    const QList<QStringList> calls {
        { u"/org/a11y/bus"_s, u"org.freedesktop.DBus.Properties.Set"_s, u"string:org.a11y.Status"_s,
            u"string:IsEnabled"_s, u"variant:boolean:true"_s },
    };
    // The first failing call ends the loop, with its reason in m_error. With --print-reply
    // dbus-send waits for the answer, so a refusal shows in its exit code.
    for (const QStringList &call : calls) {
        QProcess send;
        send.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
        send.start(u"dbus-send"_s,
            QStringList { u"--session"_s, u"--print-reply"_s, u"--dest=org.a11y.Bus"_s } + call);
        // waitForFinished also returns false when dbus-send could not be started, so that case is
        // reported here too, with nothing after the colon.
        if (!send.waitForFinished(15000) || send.exitCode() != 0) {
            m_error = u"the accessibility bus does not answer %1: %2"_s.arg(
                call.at(1), QString::fromLocal8Bit(send.readAllStandardError()));
            return;
        }
    }
}

AccessibilitySession::~AccessibilitySession()
{
    stopWatching();
}

// The base is a copy, so the caller's environment stays as it was. AT_SPI_BUS_ADDRESS would take
// precedence over asking the session bus, and could lead to the accessibility bus of another
// session.
QProcessEnvironment AccessibilitySession::environment(QProcessEnvironment base) const
{
    base.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, m_address);
    base.remove(u"AT_SPI_BUS_ADDRESS"_s);
    return base;
}

// Returns what the probe printed even when it failed, so callers have to look at the error, where
// an empty string means success.
QString AccessibilitySession::runProbe(const QStringList &arguments, QString *error) const
{
    QProcess probe;
    probe.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
    probe.start(QString::fromLocal8Bit(TERVANE_SYSTEM_PYTHON),
        QStringList { testLocation("TERVANE_ATSPI_PROBE") } + arguments);
    const bool finished = probe.waitForFinished(probeTimeoutMs);
    // The second wait lets the killed process be collected before its output is read and the
    // QProcess is destroyed.
    if (!finished) {
        probe.kill();
        probe.waitForFinished();
    }
    const QString errors = QString::fromLocal8Bit(probe.readAllStandardError()).trimmed();
    if (error) {
        // The timeout is tested first, because a killed probe would otherwise count as a crash and
        // hide the real reason. A failure without any message gets a fixed text, as an empty one
        // would read as success.
        if (!finished)
            *error = u"atspi-probe.py %1 did not finish"_s.arg(arguments.join(u' '));
        else if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            *error = errors.isEmpty() ? u"atspi-probe.py failed"_s : errors;
        else
            error->clear();
    }
    return QString::fromUtf8(probe.readAllStandardOutput());
}

QList<AccessibilitySession::Object> AccessibilitySession::tree(qint64 pid, QString *error) const
{
    // The local string tells success from failure even when the caller passes no error pointer.
    QString failure;
    const QString output = runProbe({ u"tree"_s, QString::number(pid) }, &failure);
    if (error)
        *error = failure;
    QList<Object> objects;
    if (!failure.isEmpty())
        return objects;
    for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts)) {
        const QJsonObject json = QJsonDocument::fromJson(line.toUtf8()).object();
        Object object;
        for (const QJsonValue &index : json.value(u"path"_s).toArray())
            object.path.append(index.toInt());
        object.role = json.value(u"role"_s).toString();
        object.name = json.value(u"name"_s).toString();
        object.states = strings(json.value(u"states"_s));
        object.actions = strings(json.value(u"actions"_s));
        object.relations = strings(json.value(u"relations"_s));
        object.children = json.value(u"children"_s).toInt();
        objects.append(object);
    }
    return objects;
}

// The probe's output is not used; an empty error text alone decides the result.
bool AccessibilitySession::act(qint64 pid, const QString &role, const QString &name,
    const QString &action, QString *error) const
{
    QString failure;
    runProbe({ u"act"_s, QString::number(pid), role, name, action }, &failure);
    if (error)
        *error = failure;
    return failure.isEmpty();
}

QList<AccessibilitySession::Ancestor> AccessibilitySession::walkUpFromFocus(
    qint64 pid, QString *error) const
{
    QString failure;
    const QString output = runProbe({ u"up"_s, QString::number(pid) }, &failure);
    if (error)
        *error = failure;
    QList<Ancestor> ancestors;
    if (!failure.isEmpty())
        return ancestors;
    for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts)) {
        const QJsonObject json = QJsonDocument::fromJson(line.toUtf8()).object();
        // A missing index becomes -1, which keeps it apart from a real index 0.
        ancestors.append({ json.value(u"role"_s).toString(), json.value(u"name"_s).toString(),
            json.value(u"index"_s).toInt(-1), json.value(u"listed"_s).toBool() });
    }
    return ancestors;
}

bool AccessibilitySession::startWatching(qint64 pid)
{
    // Stopping the old watcher may still add its last events to the list, so the list is cleared
    // afterwards and not before.
    stopWatching();
    m_events.clear();
    m_watcher = std::make_unique<QProcess>();
    m_watcher->setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
    // The watcher's errors go straight to the test's own stderr, which leaves stdout for the ready
    // line and the events.
    m_watcher->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_watcher->start(QString::fromLocal8Bit(TERVANE_SYSTEM_PYTHON),
        { testLocation("TERVANE_ATSPI_PROBE"), u"watch"_s, QString::number(pid) });
    QDeadlineTimer deadline(probeTimeoutMs);
    while (!deadline.hasExpired() && m_watcher->state() != QProcess::NotRunning) {
        // One read can bring several lines, so lines already buffered are taken before waiting for
        // new data. Lines ahead of "ready" are dropped. A false result means that the watcher
        // ended or the time ran out.
        if (m_watcher->canReadLine() || m_watcher->waitForReadyRead(100)) {
            if (m_watcher->canReadLine() && m_watcher->readLine().trimmed() == "ready")
                return true;
        }
    }
    return false;
}

void AccessibilitySession::readEvents()
{
    // Only complete lines are taken; half a line stays in the buffer until its rest arrives.
    while (m_watcher && m_watcher->canReadLine()) {
        const QJsonObject json = QJsonDocument::fromJson(m_watcher->readLine()).object();
        m_events.append({ json.value(u"event"_s).toString(), json.value(u"name"_s).toString(),
            json.value(u"checked"_s).toBool() });
    }
}

// Events are not used up: one that came at any time since startWatching matches, and it matches
// again in a later call. To wait for a second identical event, start watching anew.
bool AccessibilitySession::waitForEvent(const Event &expected, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Reading and searching come before the deadline test, so a timeout of 0 still checks what
        // has already arrived.
        readEvents();
        for (const Event &event : std::as_const(m_events)) {
            if (event.kind == expected.kind && event.name == expected.name
                && event.checked == expected.checked)
                return true;
        }
        if (deadline.hasExpired() || !m_watcher || m_watcher->state() == QProcess::NotRunning)
            return false;
        m_watcher->waitForReadyRead(100);
    }
}

void AccessibilitySession::stopWatching()
{
    if (!m_watcher)
        return;
    // Buffered events are saved before the process object goes, so waitForEvent can still find
    // them after the stop.
    readEvents();
    // The watcher ends when its standard input closes.
    m_watcher->closeWriteChannel();
    // A watcher that has not ended 5 seconds after its input closed is killed, so that stopping
    // cannot hang on it.
    if (!m_watcher->waitForFinished(5000)) {
        m_watcher->kill();
        m_watcher->waitForFinished();
    }
    m_watcher.reset();
}
