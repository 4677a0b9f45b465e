#include "app/serial/serialcontrol.h"

#include "app/serial/linesettings.h"
#include "app/serial/portdevice.h"
#include "toolkit/exception.h"

#include <QFileInfo>

#include <limits>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

constexpr int firstPort = 1;
constexpr int lastPort = 4;

bool mayReadAndWrite(const QString &path)
{
#ifdef Q_OS_UNIX
    return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
#else
    Q_UNUSED(path);
    return true;
#endif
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
    connect(&m_port, &QIODevice::readyRead, this, &TMSComm::takeInput);
}

TMSComm::~TMSComm()
{
    close();
}

void TMSComm::refuse(const QString &what) const
{
    throw Exception(ControlErrorText(what));
}

QString TMSComm::portLabel() const
{
    return u"%1 (%2)"_qs.arg(PortName(m_commPort), devicePath());
}

QString TMSComm::devicePath() const
{
    return m_port.isOpen() ? m_openedDevice : DevicePathForPort(m_commPort);
}

void TMSComm::setCommPort(short port)
{
    if (port < firstPort || port > lastPort)
        refuse(u"Invalid port number %1: the ports are Com1 to Com4"_qs.arg(port));
    if (m_port.isOpen() && port != m_commPort)
        refuse(u"Port already open: %1 must be closed before another port is chosen"_qs.arg(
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
    if (m_port.isOpen()) {
        m_port.setBaudRate(line.baudRate);
        m_port.setParity(line.parity);
        m_port.setDataBits(line.dataBits);
        m_port.setStopBits(line.stopBits);
    }
}

void TMSComm::setInputLen(short length)
{
    if (length < 0)
        refuse(u"Invalid InputLen %1: it must be 0 (everything waiting) or more"_qs.arg(length));
    m_inputLen = length;
}

void TMSComm::setPortOpen(bool open)
{
    if (open) {
        if (m_port.isOpen())
            refuse(u"Port already open: %1"_qs.arg(portLabel()));
        this->open();
    } else {
        close();
    }
}

void TMSComm::open()
{
    const LineSettings line = ParseLineSettings(m_settings);
    const QString path = DevicePathForPort(m_commPort);
    m_pendingFailure.clear();
    m_port.setPortName(path);
    m_port.setBaudRate(line.baudRate);
    m_port.setParity(line.parity);
    m_port.setDataBits(line.dataBits);
    m_port.setStopBits(line.stopBits);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port.open(QIODevice::ReadWrite))
        refuseOpen();
    m_openedDevice = path;
    m_input.clear();
    m_inputStart = 0;
    try {
        applyModemLines();
    } catch (...) {
        m_port.close();
        throw;
    }
}

void TMSComm::refuseOpen()
{
    const QString label = portLabel();
    const QString path = devicePath();
    const QString reason = m_port.errorString();
    switch (m_port.error()) {
    case QSerialPort::DeviceNotFoundError:
        refuse(u"%1 does not exist: check that the board's cable or adapter is plugged in, "
               u"or set TERVANE_COM%2 to its device"_qs.arg(label).arg(m_commPort));
    case QSerialPort::PermissionError:
        if (QFileInfo::exists(path) && !mayReadAndWrite(path))
            refuse(u"%1: permission denied; add your user to the dialout group "
                   u"(sudo usermod -aG dialout $USER), then log out and in again"_qs.arg(label));
        refuse(u"%1 is in use by another program: close that program and connect again"_qs.arg(
                label));
    case QSerialPort::UnsupportedOperationError:
        refuse(u"%1 is not a serial device (%2)"_qs.arg(label, reason));
    default:
        refuse(u"%1 could not be opened: %2"_qs.arg(label, reason));
    }
}

void TMSComm::applyModemLines()
{
    // A pseudo-terminal has no modem lines and refuses both requests; the
    // line works all the same, so that refusal is not a failure.
    const bool dtrSet = m_port.setDataTerminalReady(m_dtrEnable);
    if (!dtrSet && m_port.error() != QSerialPort::UnsupportedOperationError)
        refuse(u"%1: DTR could not be set: %2"_qs.arg(portLabel(), m_port.errorString()));
    const bool rtsSet = m_port.setRequestToSend(m_rtsEnable);
    if (!rtsSet && m_port.error() != QSerialPort::UnsupportedOperationError)
        refuse(u"%1: RTS could not be set: %2"_qs.arg(portLabel(), m_port.errorString()));
    m_port.clearError();
}

void TMSComm::close()
{
    m_pendingFailure.clear();
    if (!m_port.isOpen())
        return;
    // Bytes already handed to TransmitData still leave before the port closes.
    m_port.flush();
    if (m_port.bytesToWrite() > 0)
        m_port.waitForBytesWritten(100);
    m_port.close();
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
    m_input.append(arrived);
}

void TMSComm::onPortError(QSerialPort::SerialPortError error)
{
    if (!m_port.isOpen())
        return;
    switch (error) {
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::ResourceError:
        break;
    default:
        return;
    }
    // Left open, a failed device reports the same error again and again, as
    // fast as the event loop turns. Close it now and tell the operator once.
    const QString label = portLabel();
    m_port.close();
    m_pendingFailure = u"%1 is gone: the device was removed or closed; connect again when it "
                       u"is back"_qs.arg(label);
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
        refuse(u"Operation valid only when the port is open: choose a port and press Connect"_qs);
    const QString text = data.toString();
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            refuse(u"TransmitData takes one byte per character; \"%1\" is not a byte"_qs.arg(c));
    }
    const QByteArray bytes = text.toLatin1();
    const qint64 queued = m_port.write(bytes);
    raisePendingFailure();
    if (queued != bytes.size())
        refuse(u"%1: the data could not be queued: %2"_qs.arg(portLabel(), m_port.errorString()));
}

QVariant TMSComm::ReceiveData()
{
    raisePendingFailure();
    if (!m_port.isOpen())
        refuse(u"Operation valid only when the port is open: choose a port and press Connect"_qs);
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
