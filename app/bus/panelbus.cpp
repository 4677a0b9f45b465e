#include "app/bus/panelbus.h"

#include "app/board/boardrecorder.h"
#include "app/board/boardstate.h"
#include "app/mainform.h"
#include "app/serial/boardline.h"
#include "app/serial/boardprotocol.h"
#include "app/serial/serialcontrol.h"
#include "panel1adaptor.h"
#include "toolkit/exception.h"
#include "toolkit/label.h"
#include "toolkit/radiogroup.h"
#include "toolkit/reportcapture.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QFileInfo>
#include <QVariantMap>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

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
            if (!address.startsWith(u"unix:")) {
                std::fprintf(stderr,
                    "tervane-panel: not on the session bus: %s is not a local socket\n",
                    qPrintable(address));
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

struct PanelBus::State {
    uint port;
    bool connected;
    QString status;
    QList<bool> relays;
    QList<bool> inputs;
    int temperature;
    QString recording;
};

std::unique_ptr<PanelBus> PanelBus::publish(TForm1 &form)
{
    const QString address = sessionBusAddress();
    if (address.isEmpty())
        return nullptr;
    const QDBusConnection connection
        = QDBusConnection::connectToBus(address, u"tervane-panel-session"_s);
    if (!connection.isConnected()) {
        std::fprintf(stderr, "tervane-panel: not on the session bus: %s\n",
            qPrintable(connection.lastError().message()));
        QDBusConnection::disconnectFromBus(connection.name());
        return nullptr;
    }
    auto bus = std::make_unique<PanelBus>(form, connection);
    const QString ownName = QString::fromLatin1(ServiceName);
    if (bus->registerOn(ownName)
        || bus->registerOn(ownName + u'-' + QString::number(QCoreApplication::applicationPid())))
        return bus;
    std::fprintf(stderr, "tervane-panel: not on the session bus: %s\n",
        qPrintable(connection.lastError().message()));
    return nullptr;
}

PanelBus::PanelBus(TForm1 &form, const QDBusConnection &connection)
    : m_form(form)
    , m_connection(connection)
{
    qDBusRegisterMetaType<QList<bool>>();
    m_connectCall.setObjectName(u"Connect (D-Bus)"_s);
    m_disconnectCall.setObjectName(u"Disconnect (D-Bus)"_s);
    m_switchRelayCall.setObjectName(u"SwitchRelay (D-Bus)"_s);
    new Panel1Adaptor(this);
    m_published = std::make_unique<State>(currentState());

    // Everything the properties read tells of its changes.
    connect(&form.board(), &BoardState::changed, this, &PanelBus::scheduleChangeSignal);
    connect(form.Statelbl, &TLabel::captionChanged, this, &PanelBus::scheduleChangeSignal);
    connect(
        form.ComSetRadio, &TRadioGroup::itemIndexChanged, this, &PanelBus::scheduleChangeSignal);
    connect(form.MSComm1, &TMSComm::deviceGone, this, &PanelBus::scheduleChangeSignal);
    connect(
        &form.recorder(), &BoardRecorder::recordingChanged, this, &PanelBus::scheduleChangeSignal);
}

PanelBus::~PanelBus()
{
    if (!m_serviceName.isEmpty()) {
        m_connection.unregisterObject(QString::fromLatin1(ObjectPath));
        m_connection.unregisterService(m_serviceName);
    }
    QDBusConnection::disconnectFromBus(m_connection.name());
}

bool PanelBus::registerOn(const QString &serviceName)
{
    const QString path = QString::fromLatin1(ObjectPath);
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
    return uint(qMax(0, m_form.ComSetRadio->ItemIndex()));
}

bool PanelBus::connected() const
{
    return m_form.MSComm1->PortOpen();
}

QString PanelBus::status() const
{
    return m_form.Statelbl->Caption();
}

QList<bool> PanelBus::relays() const
{
    QList<bool> states;
    for (int relay = 1; relay <= BoardState::RelayCount; ++relay)
        states.append(m_form.board().relay(relay).value_or(false));
    return states;
}

QList<bool> PanelBus::inputs() const
{
    QList<bool> states;
    for (int input = 1; input <= BoardState::InputCount; ++input)
        states.append(m_form.board().input(input).value_or(false));
    return states;
}

int PanelBus::temperature() const
{
    return m_form.board().temperature().value_or(-1);
}

QString PanelBus::recording() const
{
    return m_form.recorder().path();
}

PanelBus::State PanelBus::currentState() const
{
    return { port(), connected(), status(), relays(), inputs(), temperature(), recording() };
}

void PanelBus::runCall(QObject &sender, Handler handler)
{
    ReportCapture capture;
    TForm1 *form = &m_form;
    QObject *caller = &sender;
    RunGuarded([form, handler, caller] { (form->*handler)(caller); });
    if (capture.failure())
        sendErrorReply(failedError, ErrorReportText(*capture.failure()));
    else if (capture.notice())
        sendErrorReply(noticeError, *capture.notice());
    // Opening or closing the port changes Connected even where no caption
    // does (a device that failed and was closed already).
    scheduleChangeSignal();
}

void PanelBus::SelectPort(uint port)
{
    if (port > uint(BoardLine::LastPort)) {
        sendErrorReply(QDBusError::InvalidArgs,
            u"port %1 is out of range: 0 is None, 1 to %2 are Com1 to Com%2"_s.arg(port).arg(
                BoardLine::LastPort));
        return;
    }
    m_form.ComSetRadio->setItemIndex(int(port));
}

void PanelBus::Connect()
{
    runCall(m_connectCall, &TForm1::ConnectbtnClick);
}

void PanelBus::Disconnect()
{
    runCall(m_disconnectCall, &TForm1::DisConbtnClick);
}

void PanelBus::SwitchRelay(uint relay, bool on)
{
    static constexpr Handler onHandlers[] = { &TForm1::R1OnbtnClick, &TForm1::R2OnbtnClick,
        &TForm1::R3OnbtnClick, &TForm1::R4OnbtnClick };
    static constexpr Handler offHandlers[] = { &TForm1::R1OffbtnClick, &TForm1::R2OffbtnClick,
        &TForm1::R3OffbtnClick, &TForm1::R4OffbtnClick };
    if (relay < 1 || relay > uint(BoardProtocol::RelayCount)) {
        sendErrorReply(QDBusError::InvalidArgs,
            u"relay %1 is out of range: the relays are 1 to %2"_s.arg(relay).arg(
                BoardProtocol::RelayCount));
        return;
    }
    runCall(m_switchRelayCall, on ? onHandlers[relay - 1] : offHandlers[relay - 1]);
}

void PanelBus::StartRecording(const QString &path)
{
    // The panel's working folder is none of the caller's.
    if (!QFileInfo(path).isAbsolute()) {
        sendErrorReply(QDBusError::InvalidArgs,
            u"the path to record to must be absolute: \"%1\" is not"_s.arg(path));
        return;
    }
    ReportCapture capture;
    BoardRecorder *recorder = &m_form.recorder();
    RunGuarded([recorder, &path] { recorder->start(path); });
    if (capture.failure())
        sendErrorReply(failedError, ErrorReportText(*capture.failure()));
}

void PanelBus::StopRecording()
{
    m_form.recorder().stop();
}

void PanelBus::scheduleChangeSignal()
{
    if (m_signalPending)
        return;
    m_signalPending = true;
    QMetaObject::invokeMethod(this, &PanelBus::sendChangeSignal, Qt::QueuedConnection);
}

void PanelBus::sendChangeSignal()
{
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
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(ObjectPath),
        u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s);
    signal << QString::fromLatin1(InterfaceName) << changed << QStringList();
    m_connection.send(signal);
}
