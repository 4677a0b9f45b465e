#include "app/serial/serialcontrol.h"

#include "app/serial/linesettings.h"
#include "app/serial/portdevice.h"
#include "app/serial/serialfailures.h"
#include "toolkit/exception.h"

#include <QFileInfo>
#include <QScopedValueRollback>

#include <limits>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

bool mayReadAndWrite(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
}

} // namespace

TMSComm::TMSComm(QObject *owner)
    : QObject(owner)
{
    connect(&m_port, &QSerialPort::errorOccurred, this, &TMSComm::onPortError);
    connect(&m_port, &QIODevice::readyRead, this, &TMSComm::onReadyRead);
    connect(&m_watch, &DeviceWatch::hungUp, this, &TMSComm::closeAsGone);
}

TMSComm::~TMSComm()
{
    close();
}

void TMSComm::refuse(const QString &what)
{
    const QString text = SerialFailures::WithNotes(what, m_finder.takeNotes());
    LineTracer::failure(text);
    throw Exception(ControlErrorText(text));
}

void TMSComm::refuseWithAdvice(const QString &what)
{
    refuse(SerialFailures::WithAdvice(what, m_finder.advice()));
}

QString TMSComm::portLabel() const
{
    return SerialFailures::PortLabel(
        m_commPort, QFile::decodeName(m_deviceName), QFile::decodeName(m_deviceTarget));
}

QString TMSComm::devicePath() const
{
    return QFile::decodeName(
        m_port.isOpen() ? m_deviceName : m_finder.assignment(m_commPort).device);
}

void TMSComm::setCommPort(short port)
{
    if (port < BoardLine::FirstPort || port > BoardLine::LastPort)
        refuse(SerialFailures::InvalidPort(port));
    if (m_port.isOpen() && port != m_commPort)
        refuse(SerialFailures::PortChangeWhileOpen(portLabel()));
    m_commPort = port;
}

void TMSComm::setDTREnable(bool enable)
{
    m_dtrEnable = enable;
    if (m_port.isOpen())
        applyModemLines();
}

void TMSComm::setRTSEnable(bool enable)
{
    m_rtsEnable = enable;
    if (m_port.isOpen())
        applyModemLines();
}

void TMSComm::setSettings(const QString &settings)
{
    const LineSettings line = ParseLineSettings(settings);
    m_settings = settings;
    if (m_port.isOpen())
        ApplyLineSettings(m_port, line);
}

void TMSComm::setInputLen(short length)
{
    if (length < 0)
        refuse(SerialFailures::InvalidInputLen(length));
    m_inputLen = length;
}

void TMSComm::setPortOpen(bool open)
{
    if (open) {
        if (m_port.isOpen())
            refuse(SerialFailures::AlreadyOpen(portLabel()));
        this->open(m_finder.prepare(m_commPort));
    } else {
        close();
    }
}

void TMSComm::openAsPrepared()
{
    if (m_port.isOpen())
        refuse(SerialFailures::AlreadyOpen(portLabel()));
    open(m_finder.prepared());
}

void TMSComm::open(const PortAssignment &found)
{
    const LineSettings line = ParseLineSettings(m_settings);
    m_pendingFailure.clear();
    m_deviceName = found.device;
    const ResolvedDevice device = ResolveDevice(m_deviceName);
    m_deviceTarget = device.target;
    m_returnCanBeTold = ReturnCanBeTold(m_deviceName, device);
    if (device.status != ResolvedDevice::Found)
        refuseUnresolved(device);
    // QSerialPort names its lock after the name it opens: the resolved one
    // is the same for every path that leads to the device.
    m_port.setPortName(QFile::decodeName(device.target));
    ApplyLineSettings(m_port, line);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port.open(QIODevice::ReadWrite))
        refuseOpen();
    m_input.clear();
    try {
        applyModemLines();
    } catch (...) {
        m_port.close();
        throw;
    }
    m_watch.watch(m_port.handle());
    m_trace.opened(m_commPort, m_deviceName, m_deviceTarget, m_settings, m_dtrEnable, m_rtsEnable);
}

void TMSComm::refuseUnresolved(const ResolvedDevice &device)
{
    const QString label = portLabel();
    switch (device.status) {
    case ResolvedDevice::Found:
        break;
    case ResolvedDevice::Missing:
        refuseMissing();
    case ResolvedDevice::TooLong:
        if (device.target.isEmpty())
            refuse(SerialFailures::PathTooLong(m_commPort, m_finder.origin()));
        refuse(SerialFailures::LockNameTooLong(label));
    case ResolvedDevice::Multiplexer:
        refuseWithAdvice(SerialFailures::Multiplexer(label));
    case ResolvedDevice::Unusable:
        refuseWithAdvice(SerialFailures::CouldNotOpen(label, device.reason));
    }
    refuse(SerialFailures::CouldNotOpen(label));
}

void TMSComm::refuseMissing()
{
    refuseWithAdvice(SerialFailures::Missing(portLabel()));
}

void TMSComm::refuseOpen()
{
    const QString label = portLabel();
    const QString path = QFile::decodeName(m_deviceTarget);
    const QString reason = m_port.errorString();
    switch (m_port.error()) {
    case QSerialPort::DeviceNotFoundError:
        refuseMissing();
    case QSerialPort::PermissionError:
        if (QFileInfo::exists(path) && !mayReadAndWrite(path))
            refuse(SerialFailures::PermissionDenied(label));
        refuse(SerialFailures::InUse(label));
    case QSerialPort::UnsupportedOperationError:
        refuseWithAdvice(SerialFailures::NotSerial(label, reason));
    default:
        refuseWithAdvice(SerialFailures::CouldNotOpen(label, reason));
    }
}

void TMSComm::applyModemLines()
{
    // A pseudo-terminal has no modem lines and refuses both requests; the
    // line works all the same, so that refusal is not a failure.
    const bool dtrSet = m_port.setDataTerminalReady(m_dtrEnable);
    if (!dtrSet && m_port.error() != QSerialPort::UnsupportedOperationError)
        refuse(SerialFailures::ModemLineNotSet(portLabel(), u"DTR"_s, m_port.errorString()));
    const bool rtsSet = m_port.setRequestToSend(m_rtsEnable);
    if (!rtsSet && m_port.error() != QSerialPort::UnsupportedOperationError)
        refuse(SerialFailures::ModemLineNotSet(portLabel(), u"RTS"_s, m_port.errorString()));
    m_port.clearError();
}

void TMSComm::close()
{
    m_watch.stop();
    m_checkPending = false;
    if (m_port.isOpen()) {
        // Bytes already handed to TransmitData still leave before the port
        // closes. A device that fails meanwhile is closed anyway: that is
        // no news to whoever asked for the close.
        const QScopedValueRollback<bool> closing(m_closing, true);
        m_port.flush();
        if (m_port.isOpen() && m_port.bytesToWrite() > 0)
            m_port.waitForBytesWritten(100);
        m_port.close();
        m_trace.closed(m_commPort, m_deviceName, m_deviceTarget);
    }
    m_pendingFailure.clear();
    m_input.clear();
}

void TMSComm::takeInput()
{
    // QSerialPort sets aside a fresh buffer chunk of many kilobytes for each
    // arrival while older bytes still wait in it. Taking two bytes a tick
    // from there, a backlog of a few kilobytes held over a gigabyte. The
    // bytes wait here instead, in one array.
    if (m_port.bytesAvailable() == 0)
        return;
    // A board that sends faster than the ticks read would otherwise grow
    // the array without end.
    if (m_input.append(m_port.readAll()) && m_pendingFailure.isEmpty())
        m_pendingFailure = SerialFailures::Overflow(portLabel(), InputLimit);
    m_trace.dropped(m_input.lastDropped(), InputLimit);
}

void TMSComm::onReadyRead()
{
    takeInput();
    if (!m_input.isEmpty() || !m_pendingFailure.isEmpty())
        Q_EMIT inputWaiting();
}

void TMSComm::onPortError(QSerialPort::SerialPortError error)
{
    if (!m_port.isOpen() || m_closing)
        return;
    switch (error) {
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::ResourceError:
        break;
    default:
        return;
    }
    // QSerialPort reports this from inside its own read or write handler.
    // The device is looked at once that handler has returned, and only once
    // for any number of errors until then.
    if (m_checkPending)
        return;
    m_checkPending = true;
    QMetaObject::invokeMethod(this, &TMSComm::checkDevice, Qt::QueuedConnection);
}

void TMSComm::checkDevice()
{
    if (!m_checkPending)
        return;
    m_checkPending = false;
    if (!m_port.isOpen())
        return;
    if (m_watch.watchedHasHungUp() || DeviceWatch::descriptorHasHungUp(m_port.handle())) {
        closeAsGone();
        return;
    }
    // The line is up. Qt 6.4 reads a wake-up whose bytes another reader took
    // as an error with whatever errno an earlier call left; taken for
    // EAGAIN, it also switched reading off, and setting the read buffer size
    // switches it on again.
    m_port.clearError();
    m_port.setReadBufferSize(m_port.readBufferSize());
}

void TMSComm::closeAsGone()
{
    if (!m_port.isOpen() || m_closing)
        return;
    // Left open, a failed device reports the same error again and again, as
    // fast as the event loop turns. Close it now and tell the operator once.
    const QString label = portLabel();
    m_watch.stop();
    m_checkPending = false;
    {
        const QScopedValueRollback<bool> closing(m_closing, true);
        m_port.close();
    }
    m_pendingFailure = SerialFailures::Gone(label, m_returnCanBeTold);
    m_trace.gone(label);
    Q_EMIT deviceGone();
    Q_EMIT inputWaiting();
}

void TMSComm::raisePendingFailure()
{
    if (m_pendingFailure.isEmpty())
        return;
    const QString failure = m_pendingFailure;
    m_pendingFailure.clear();
    refuse(failure);
}

short TMSComm::InBufferCount()
{
    raisePendingFailure();
    if (!m_port.isOpen())
        return 0;
    takeInput();
    return short(qMin<qsizetype>(m_input.size(), std::numeric_limits<short>::max()));
}

void TMSComm::setTransmitData(const QVariant &data)
{
    raisePendingFailure();
    if (!m_port.isOpen())
        refuse(SerialFailures::NotOpen());
    const QString text = data.toString();
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            refuse(SerialFailures::NotAByte(c));
    }
    const QByteArray bytes = text.toLatin1();
    const qint64 queued = m_port.write(bytes);
    raisePendingFailure();
    if (queued != bytes.size())
        refuse(SerialFailures::NotQueued(portLabel(), m_port.errorString()));
}

QVariant TMSComm::ReceiveData()
{
    raisePendingFailure();
    if (!m_port.isOpen())
        refuse(SerialFailures::NotOpen());
    takeInput();
    const QByteArray bytes = m_input.take(m_inputLen > 0 ? m_inputLen : m_input.size());
    return QString::fromLatin1(bytes.constData(), bytes.size());
}
