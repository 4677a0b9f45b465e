#pragma once

#include "app/serial/boardline.h"
#include "app/serial/devicewatch.h"
#include "app/serial/inputqueue.h"
#include "app/serial/linetrace.h"
#include "app/serial/portfinder.h"

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QVariant>

struct ResolvedDevice;

// The serial control: one serial port behind a small set of properties.
// Properties written while the port is closed are kept and applied at the
// next opening. Every refusal raises Exception with a message that names the
// port and its device and says what went wrong.
//
// The device is opened and locked by its resolved name (every symbolic link
// followed), so one device has one lock whichever name leads to it; messages
// name the path the operator gave and, beside it, the device it leads to.
//
// A device that fails while open (a USB adapter pulled, the far side of a
// pseudo-terminal closed) is closed at once and deviceGone() is emitted; the
// next use raises one error that says the device is gone, and from then on
// the port counts as closed. Closing on request leaves no failure behind.
// A read or write error is a failure only when the device has really gone:
// one that leaves the line up (another program took the bytes of a wake-up)
// is cleared, and reading goes on.
//
// Input waits in an InputQueue of at most InputLimit bytes. What arrives
// while it is full is dropped, and the next use says so once for this
// opening.
class TMSComm : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype InputLimit = InputQueue::Limit;

    explicit TMSComm(QObject *owner = nullptr);
    ~TMSComm() override;

    short CommPort() const { return m_commPort; }
    void setCommPort(short port);

    bool DTREnable() const { return m_dtrEnable; }
    void setDTREnable(bool enable);

    bool RTSEnable() const { return m_rtsEnable; }
    void setRTSEnable(bool enable);

    QString Settings() const { return m_settings; }
    void setSettings(const QString &settings);

    short InputLen() const { return m_inputLen; }
    void setInputLen(short length);

    bool PortOpen() const { return m_port.isOpen(); }
    void setPortOpen(bool open);

    // Opens the port as setPortOpen(true) does, on Com n as the finder's last
    // look found it (PortFinder::prepare) instead of a new look: a return
    // checks that Com n still names its device, then opens it, looking once.
    void openAsPrepared();

    // Bytes waiting to be read; 0 while no port is open.
    short InBufferCount();

    // Queues the bytes of a text (one byte per character) to be sent.
    void setTransmitData(const QVariant &data);

    // Up to InputLen waiting bytes (all of them when InputLen is 0), oldest
    // first, as a text of one character per byte, removed from the input.
    QVariant ReceiveData();

    // The device path as the operator gave it: of the port that was opened,
    // or of the port that the next opening will open.
    QString devicePath() const;

    // The trace of this line (the "tervane.line" logging category).
    LineTracer &lineTrace() { return m_trace; }

    // How Com n finds its device (see PortFinder); tests give it the
    // devices present. Each opening finds it afresh; keeping the number it
    // found (PortFinder::connected) is for whoever asked for the opening.
    PortFinder &portFinder() { return m_finder; }

    // The device of the last opening, gone or not: the name as given, and
    // the device it led to (empty when it did not resolve).
    QByteArray openedName() const { return m_deviceName; }
    QByteArray openedTarget() const { return m_deviceTarget; }
    // Whether that device's return can be told (ReturnCanBeTold), decided
    // once, when it was opened.
    bool openedReturnCanBeTold() const { return m_returnCanBeTold; }

Q_SIGNALS:
    // The open device failed and has just been closed.
    void deviceGone();
    // Bytes arrived, or a failure waits to be reported: the next
    // InBufferCount has something to say.
    void inputWaiting();

private:
    void open(const PortAssignment &found);
    void close();
    void applyModemLines();
    void onPortError(QSerialPort::SerialPortError error);
    void checkDevice();
    void closeAsGone();
    void onReadyRead();
    void takeInput();
    void raisePendingFailure();
    QString portLabel() const;
    [[noreturn]] void refuse(const QString &what);
    [[noreturn]] void refuseWithAdvice(const QString &what);
    [[noreturn]] void refuseUnresolved(const ResolvedDevice &device);
    [[noreturn]] void refuseMissing();
    [[noreturn]] void refuseOpen();

    QSerialPort m_port;
    DeviceWatch m_watch;
    PortFinder m_finder;
    short m_commPort = 1;
    bool m_dtrEnable = false;
    bool m_rtsEnable = false;
    QString m_settings = BoardLine::Settings();
    short m_inputLen = 0;
    // The device name of the current opening as given, and the device it
    // resolved to (empty when it did not resolve).
    QByteArray m_deviceName;
    QByteArray m_deviceTarget;
    bool m_returnCanBeTold = false;
    QString m_pendingFailure;
    bool m_closing = false;
    bool m_checkPending = false;
    // Bytes read from the device and not yet taken by ReceiveData.
    InputQueue m_input;
    LineTracer m_trace;
};
