/*
 * Puts the panel's window on the session bus: calls from the bus work its controls and handlers,
 * and changes of its state go out as signals. `publish` picks an address, connects, and registers
 * the object and a service name. A call that works a button runs through `runCall`, which turns
 * the handler's outcome into the D-Bus reply. Changes take one path, whoever made them: the
 * window's objects trigger `scheduleChangeSignal`, and a queued `sendChangeSignal` compares the
 * present state with `m_published`, the state last told. The methods that send errors answer the
 * D-Bus call in progress, so they are meant to be reached through the bus.
 */
#include "app/bus/panelbus.h"

#include "app/board/boardrecorder.h"
#include "app/board/boardstate.h"
#include "app/serial/boardline.h"
#include "app/serial/boardprotocol.h"
#include "app/serial/serialcontrol.h"
#include "panel1adaptor.h"
#include "toolkit/exception.h"
#include "toolkit/label.h"
#include "toolkit/radiogroup.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

// What keeps the panel off the bus; warnings shown unless a rule turns them
// off (QT_LOGGING_RULES="tervane.bus.warning=false").
Q_LOGGING_CATEGORY(lcBus, "tervane.bus", QtWarningMsg)

const QString noticeError = u"org.tervane.Panel1.Error.Notice"_s;
const QString failedError = u"org.tervane.Panel1.Error.Failed"_s;

// The address of the user's session bus, when it is one the panel may use:
// the environment's when each address it lists is a local socket, else the
// bus socket in the user's runtime folder. Empty when there is none, and the
// panel stays off the bus: left to itself, libdbus would launch a bus of its
// own (autolaunch) or reach one over TCP.
QString sessionBusAddress()
{
    const QString listed = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!listed.isEmpty()) {
        const QStringList addresses = listed.split(u';', Qt::SkipEmptyParts);
        for (const QString &address : addresses) {
            // One entry of another kind rules out the whole list, as libdbus may try any of them:
            // "unix:path=/a;tcp:host=b" is refused although its first entry is local.
            if (!address.startsWith(u"unix:")) {
                qCWarning(lcBus).noquote()
                    << u"not on the session bus: %1 is not a local socket"_s.arg(address);
                return QString();
            }
        }
        return listed;
    }
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtimeDir.isEmpty())
        return QString();
    const QString socket = runtimeDir + u"/bus"_s;
    if (!QFileInfo(socket).exists())
        return QString();
    return u"unix:path="_s + socket;
}

} // namespace

// A snapshot of what the properties read, kept to find out which of them changed. `currentState`
// fills it by position, so the order of the members must match the order there; swapping `relays`
// and `inputs` on one side would still compile.
struct PanelBus::State {
    uint port;
    bool connected;
    QString status;
    QList<bool> relays;
    QList<bool> inputs;
    int temperature;
    QString recording;
};

std::unique_ptr<PanelBus> PanelBus::publish(PanelWindow window)
{
    const QString address = sessionBusAddress();
    if (address.isEmpty())
        return nullptr;
    const QDBusConnection connection
        = QDBusConnection::connectToBus(address, u"tervane-panel-session"_s);
    if (!connection.isConnected()) {
        qCWarning(lcBus).noquote()
            << u"not on the session bus: "_s + connection.lastError().message();
        // Qt keeps connections by name, so the failed one is let go by name too. From here on no
        // PanelBus exists yet whose destructor would do it.
        QDBusConnection::disconnectFromBus(connection.name());
        return nullptr;
    }
    auto bus = std::make_unique<PanelBus>(std::move(window), connection);
    const QString ownName = QString::fromLatin1(ServiceName);
    // The second name is tried only when the first fails, as when another panel holds it; process
    // 4242 then becomes org.tervane.Panel-4242.
    if (bus->registerOn(ownName)
        || bus->registerOn(ownName + u'-' + QString::number(QCoreApplication::applicationPid())))
        return bus;
    // Logged before returning, because the return destroys `bus`, whose destructor disconnects the
    // connection.
    qCWarning(lcBus).noquote() << u"not on the session bus: "_s + connection.lastError().message();
    return nullptr;
}

PanelBus::PanelBus(PanelWindow window, const QDBusConnection &connection)
    : m_window(std::move(window))
    , m_connection(connection)
    , m_connectCall(u"Connect (D-Bus)"_s)
    , m_disconnectCall(u"Disconnect (D-Bus)"_s)
    , m_switchRelayCall(u"SwitchRelay (D-Bus)"_s)
{
    qDBusRegisterMetaType<QList<bool>>();
    // The adaptor is a child of this object, which owns it. It has to exist before `registerOn`,
    // since ExportAdaptors exports the adaptors found among the object's children.
    new Panel1Adaptor(this);
    // The starting point for the first comparison: a client that connects later reads the
    // properties itself and is told only of changes from here on.
    m_published = std::make_unique<State>(currentState());

    // Everything the properties read tells of its changes.
    connect(m_window.board, &BoardState::changed, this, &PanelBus::scheduleChangeSignal);
    connect(m_window.status, &TLabel::captionChanged, this, &PanelBus::scheduleChangeSignal);
    connect(m_window.ports, &TRadioGroup::itemIndexChanged, this, &PanelBus::scheduleChangeSignal);
    connect(m_window.serial, &TMSComm::deviceGone, this, &PanelBus::scheduleChangeSignal);
    connect(
        m_window.recorder, &BoardRecorder::recordingChanged, this, &PanelBus::scheduleChangeSignal);
}

PanelBus::~PanelBus()
{
    // The name is empty when `registerOn` never succeeded; there is then nothing to unregister,
    // but the connection must still be closed.
    if (!m_serviceName.isEmpty()) {
        m_connection.unregisterObject(QString::fromLatin1(ObjectPath));
        m_connection.unregisterService(m_serviceName);
    }
    QDBusConnection::disconnectFromBus(m_connection.name());
}

bool PanelBus::registerOn(const QString &serviceName)
{
    const QString path = QString::fromLatin1(ObjectPath);
    // The object comes before the name, so that whoever sees the name appear finds the object
    // already there. If the name is refused the object is taken back, or the path would still be
    // occupied at the next attempt.
    if (!m_connection.registerObject(path, this, QDBusConnection::ExportAdaptors))
        return false;
    if (!m_connection.registerService(serviceName)) {
        m_connection.unregisterObject(path);
        return false;
    }
    m_serviceName = serviceName;
    return true;
}

uint PanelBus::port() const
{
    // A group with nothing selected has a negative index, which reads as 0 (None) and not as a
    // huge unsigned number.
    return uint(qMax(0, m_window.ports->ItemIndex()));
}

bool PanelBus::connected() const
{
    return m_window.serial->PortOpen();
}

QString PanelBus::status() const
{
    return m_window.status->Caption();
}

QList<bool> PanelBus::relays() const
{
    QList<bool> states;
    // Relays count from 1 and the list from 0, so relay 1 is the first entry. A relay not yet
    // reported reads as off; D-Bus has no null to tell the two apart.
    for (int relay = 1; relay <= BoardState::RelayCount; ++relay)
        states.append(m_window.board->relay(relay).value_or(false));
    return states;
}

QList<bool> PanelBus::inputs() const
{
    QList<bool> states;
    for (int input = 1; input <= BoardState::InputCount; ++input)
        states.append(m_window.board->input(input).value_or(false));
    return states;
}

int PanelBus::temperature() const
{
    // -1 stands for no temperature reported yet.
    return m_window.board->temperature().value_or(-1);
}

QString PanelBus::recording() const
{
    return m_window.recorder->path();
}

PanelBus::State PanelBus::currentState() const
{
    return { port(), connected(), status(), relays(), inputs(), temperature(), recording() };
}

// Runs a button's handler with `call` as its Sender and answers the bus from the outcome. A
// failure goes before a notice, so the caller gets one error at most; with neither, the call ends
// in its ordinary empty reply.
void PanelBus::runCall(TRemoteCall &call, const PanelWindow::Handler &handler)
{
    const TRemoteCall::Outcome outcome = call.run(handler);
    if (outcome.failure)
        sendErrorReply(failedError, ErrorReportText(*outcome.failure));
    else if (outcome.notice)
        sendErrorReply(noticeError, *outcome.notice);
    // Opening or closing the port changes Connected even where no caption
    // does (a device that failed and was closed already).
    scheduleChangeSignal();
}

void PanelBus::SelectPort(uint port)
{
    // Compared as unsigned, before the cast to int: 4294967295 is refused here and does not turn
    // into index -1.
    if (port > uint(BoardLine::LastPort)) {
        sendErrorReply(QDBusError::InvalidArgs,
            u"port %1 is out of range: 0 is None, 1 to %2 are Com1 to Com%2"_s.arg(port).arg(
                BoardLine::LastPort));
        return;
    }
    m_window.ports->setItemIndex(int(port));
}

void PanelBus::Connect()
{
    runCall(m_connectCall, m_window.connect);
}

void PanelBus::Disconnect()
{
    runCall(m_disconnectCall, m_window.disconnect);
}

void PanelBus::SwitchRelay(uint relay, bool on)
{
    // Refusing 0 matters for the `relay - 1` below, which would wrap around. The handler arrays
    // hold four entries, so a RelayCount above 4 would need larger arrays, or `at` throws.
    if (relay < 1 || relay > uint(BoardProtocol::RelayCount)) {
        sendErrorReply(QDBusError::InvalidArgs,
            u"relay %1 is out of range: the relays are 1 to %2"_s.arg(relay).arg(
                BoardProtocol::RelayCount));
        return;
    }
    runCall(
        m_switchRelayCall, on ? m_window.relayOn.at(relay - 1) : m_window.relayOff.at(relay - 1));
}

void PanelBus::StartRecording(const QString &path)
{
    // The panel's working folder is none of the caller's.
    if (!QFileInfo(path).isAbsolute()) {
        sendErrorReply(QDBusError::InvalidArgs,
            u"the path to record to must be absolute: \"%1\" is not"_s.arg(path));
        return;
    }
    BoardRecorder *recorder = m_window.recorder;
    // The failure comes back as text and becomes the call's error. On success nothing is sent
    // here: the recorder's `recordingChanged` brings the change signal.
    if (const std::optional<QString> failure
        = RunCaught([recorder, &path] { recorder->start(path); }))
        sendErrorReply(failedError, ErrorReportText(*failure));
}

void PanelBus::StopRecording()
{
    m_window.recorder->stop();
}

void PanelBus::scheduleChangeSignal()
{
    // One queued call serves all changes made before it runs; without the flag each would queue
    // its own.
    if (m_signalPending)
        return;
    m_signalPending = true;
    QMetaObject::invokeMethod(this, &PanelBus::sendChangeSignal, Qt::QueuedConnection);
}

void PanelBus::sendChangeSignal()
{
    // Cleared first, so that a change from now on queues a new signal.
    m_signalPending = false;
    const State now = currentState();
    State &was = *m_published;
    QVariantMap changed;
    if (now.port != was.port)
        changed.insert(u"Port"_s, now.port);
    if (now.connected != was.connected)
        changed.insert(u"Connected"_s, now.connected);
    if (now.status != was.status)
        changed.insert(u"Status"_s, now.status);
    if (now.relays != was.relays)
        changed.insert(u"Relays"_s, QVariant::fromValue(now.relays));
    if (now.inputs != was.inputs)
        changed.insert(u"Inputs"_s, QVariant::fromValue(now.inputs));
    if (now.temperature != was.temperature)
        changed.insert(u"Temperature"_s, now.temperature);
    if (now.recording != was.recording)
        changed.insert(u"Recording"_s, now.recording);
    was = now;
    // A value that changed and went back before this ran, such as port 0 to 3 to 0, leaves nothing
    // to tell.
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(ObjectPath),
        u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s);
    // The signal's arguments are the interface, the changed values, and the names of properties
    // changed without a value; the last list is empty because the new values are sent along.
    signal << QString::fromLatin1(InterfaceName) << changed << QStringList();
    m_connection.send(signal);
}
