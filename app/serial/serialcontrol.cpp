#include "app/serial/serialcontrol.h"

#include "app/serial/linesettings.h"
#include "app/serial/portdevice.h"
#include "app/serial/serialdevices.h"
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

QString ControlErrorText(const QString &description)
{
    QString text = description;
    while (!text.isEmpty() && (text.back() <= u' ' || text.back() == u'.'))
        text.chop(1);
    return text;
}

TMSComm::TMSComm(QObject *owner) : QObject(owner)
{
    connect(&m_port, &QSerialPort::errorOccurred, this, &TMSComm::onPortError);
    connect(&m_port, &QIODevice::readyRead, this, &TMSComm::onReadyRead);
    connect(&m_watch, &DeviceWatch::hungUp, this, &TMSComm::closeAsGone);
}

TMSComm::~TMSComm()
{
    close();
}

void TMSComm::refuse(const QString &what) const
{
    throw Exception(ControlErrorText(what));
}

void TMSComm::refuseWithAdvice(const QString &what) const
{
    // The operator is pointed at the devices that are there: the fix is most
    // often TERVANE_COMn set to one of them.
    refuse(
        ControlErrorText(what) + u".\n"_s + SerialDevicesAdvice(m_commPort, SerialDevicesHere()));
}

QString TMSComm::portLabel() const
{
    // One arg() call with every piece: a path may hold "%1" of its own.
    const QString given = QFile::decodeName(m_deviceName);
    const QString target = QFile::decodeName(m_deviceTarget);
    if (target.isEmpty() || target == given)
        return u"%1 (%2)"_s.arg(BoardLine::PortName(m_commPort), given);
    return u"%1 (%2, which is %3)"_s.arg(BoardLine::PortName(m_commPort), given, target);
}

QString TMSComm::devicePath() const
{
    return m_port.isOpen() ? QFile::decodeName(m_deviceName) : DevicePathForPort(m_commPort);
}

void TMSComm::setCommPort(short port)
{
    if (port < BoardLine::FirstPort || port > BoardLine::LastPort)
        refuse(u"Invalid port number %1: the ports are %2 to %3"_s.arg(QString::number(port),
                BoardLine::PortName(BoardLine::FirstPort),
                BoardLine::PortName(BoardLine::LastPort)));
    if (m_port.isOpen() && port != m_commPort)
        refuse(u"Port already open: %1 must be closed before another port is chosen"_s.arg(
                portLabel()));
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
        refuse(u"Invalid InputLen %1: it must be 0 (everything waiting) or more"_s.arg(length));
    m_inputLen = length;
}

void TMSComm::setPortOpen(bool open)
{
    if (open) {
        if (m_port.isOpen())
            refuse(u"Port already open: %1"_s.arg(portLabel()));
        this->open();
    } else {
        close();
    }
}

void TMSComm::open()
{
    const LineSettings line = ParseLineSettings(m_settings);
    m_pendingFailure.clear();
    m_deviceName = DeviceNameForPort(m_commPort);
    const ResolvedDevice device = ResolveDevice(m_deviceName);
    m_deviceTarget = device.target;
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
    m_inputStart = 0;
    m_overflowReported = false;
    try {
        applyModemLines();
    } catch (...) {
        m_port.close();
        throw;
    }
    m_watch.watch(m_port.handle());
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
            refuse(u"%1: the device path in %2 is too long (a path may have at most "
                   u"4095 bytes, each name in it at most 255): give a shorter path to the "
                   u"device"_s.arg(BoardLine::PortName(m_commPort),
                                   BoardLine::PortVariable(m_commPort)));
        refuse(u"%1 cannot be locked: its name is too long for a lock file (at most 250 bytes "
               u"after /dev/)"_s.arg(label));
    case ResolvedDevice::Multiplexer:
        refuseWithAdvice(
            u"%1 is not a serial device (it is the pseudo-terminal multiplexer: each opening "
            u"makes a new pseudo-terminal with nothing on its other end)"_s.arg(label));
    case ResolvedDevice::Unusable:
        refuseWithAdvice(u"%1 could not be opened: %2"_s.arg(label, device.reason));
    }
    refuse(u"%1 could not be opened"_s.arg(label));
}

void TMSComm::refuseMissing()
{
    refuseWithAdvice(
        u"%1 does not exist: check that the board's cable or adapter is plugged in, or set "
        u"%2 to its device"_s.arg(portLabel(), BoardLine::PortVariable(m_commPort)));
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
            refuse(u"%1: permission denied; add your user to the dialout group "
                   u"(sudo usermod -aG dialout $USER), then log out and in again"_s.arg(label));
        refuse(u"%1 is in use by another program: close that program and connect again"_s.arg(
                label));
    case QSerialPort::UnsupportedOperationError:
        refuseWithAdvice(u"%1 is not a serial device (%2)"_s.arg(label, reason));
    default:
        refuseWithAdvice(u"%1 could not be opened: %2"_s.arg(label, reason));
    }
}

void TMSComm::applyModemLines()
{
    // A pseudo-terminal has no modem lines and refuses both requests; the
    // line works all the same, so that refusal is not a failure.
    const bool dtrSet = m_port.setDataTerminalReady(m_dtrEnable);
    if (!dtrSet && m_port.error() != QSerialPort::UnsupportedOperationError)
        refuse(u"%1: DTR could not be set: %2"_s.arg(portLabel(), m_port.errorString()));
    const bool rtsSet = m_port.setRequestToSend(m_rtsEnable);
    if (!rtsSet && m_port.error() != QSerialPort::UnsupportedOperationError)
        refuse(u"%1: RTS could not be set: %2"_s.arg(portLabel(), m_port.errorString()));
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
    }
    m_pendingFailure.clear();
    m_input.clear();
    m_inputStart = 0;
}

void TMSComm::takeInput()
{
    // QSerialPort sets aside a fresh buffer chunk of many kilobytes for each
    // arrival while older bytes still wait in it. Taking two bytes a tick
    // from there, a backlog of a few kilobytes held over a gigabyte. The
    // bytes wait here instead, in one array.
    if (m_port.bytesAvailable() == 0)
        return;
    const QByteArray arrived = m_port.readAll();
    if (m_inputStart > 0 && m_inputStart >= m_input.size() / 2) {
        m_input.remove(0, m_inputStart);
        m_inputStart = 0;
    }
    // A board that sends faster than the ticks read would otherwise grow
    // the array without end. Dropping the newest bytes keeps the waiting
    // ones where they are, so they are still read in their own frames.
    const qsizetype room = InputLimit - (m_input.size() - m_inputStart);
    m_input.append(arrived.constData(), qMin(room, arrived.size()));
    if (arrived.size() > room && !m_overflowReported) {
        m_overflowReported = true;
        if (m_pendingFailure.isEmpty())
            m_pendingFailure
                = u"%1 sends faster than the panel reads: %2 bytes are waiting, and what "
                  u"arrives beyond them is dropped until they are read (one report each %3 "
                  u"ms)"_s.arg(portLabel(), QString::number(InputLimit),
                               QString::number(BoardLine::PollInterval));
    }
}

void TMSComm::onReadyRead()
{
    takeInput();
    if (m_inputStart < m_input.size() || !m_pendingFailure.isEmpty())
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
    m_pendingFailure = u"%1 is gone: the device was removed or closed; connect again when it "
                       u"is back"_s.arg(label);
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
    return short(qMin<qsizetype>(m_input.size() - m_inputStart, std::numeric_limits<short>::max()));
}

void TMSComm::setTransmitData(const QVariant &data)
{
    raisePendingFailure();
    if (!m_port.isOpen())
        refuse(u"Operation valid only when the port is open: choose a port and press Connect"_s);
    const QString text = data.toString();
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            refuse(u"TransmitData takes one byte per character; \"%1\" is not a byte"_s.arg(c));
    }
    const QByteArray bytes = text.toLatin1();
    const qint64 queued = m_port.write(bytes);
    raisePendingFailure();
    if (queued != bytes.size())
        refuse(u"%1: the data could not be queued: %2"_s.arg(portLabel(), m_port.errorString()));
}

QVariant TMSComm::ReceiveData()
{
    raisePendingFailure();
    if (!m_port.isOpen())
        refuse(u"Operation valid only when the port is open: choose a port and press Connect"_s);
    takeInput();
    const qsizetype waiting = m_input.size() - m_inputStart;
    const qsizetype count = m_inputLen > 0 ? qMin<qsizetype>(m_inputLen, waiting) : waiting;
    const QString text = QString::fromLatin1(m_input.constData() + m_inputStart, count);
    m_inputStart += count;
    if (m_inputStart == m_input.size()) {
        m_input.clear();
        m_inputStart = 0;
    }
    return text;
}
