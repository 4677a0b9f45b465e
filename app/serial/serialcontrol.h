#pragma once

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QVariant>

// The serial control: one serial port behind a small set of properties.
// Properties written while the port is closed are kept and applied at the
// next opening. Every refusal raises Exception with a message that names the
// port and its device and says what went wrong.
//
// A device that fails while open (a USB adapter pulled, the far side of a
// pseudo-terminal closed) is closed at once; the next use raises one error
// that says the device is gone, and from then on the port counts as closed.
class TMSComm : public QObject
{
    Q_OBJECT

public:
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

    // Bytes waiting to be read; 0 while no port is open.
    short InBufferCount();

    // Queues the bytes of a text (one byte per character) to be sent.
    void setTransmitData(const QVariant &data);

    // Up to InputLen waiting bytes (all of them when InputLen is 0), oldest
    // first, as a text of one character per byte, removed from the input.
    QVariant ReceiveData();

    // The device that was opened, or that the next opening will open.
    QString devicePath() const;

private:
    void open();
    void close();
    void applyModemLines();
    void onPortError(QSerialPort::SerialPortError error);
    void takeInput();
    void raisePendingFailure();
    QString portLabel() const;
    [[noreturn]] void refuse(const QString &what) const;
    [[noreturn]] void refuseOpen();

    QSerialPort m_port;
    short m_commPort = 1;
    bool m_dtrEnable = false;
    bool m_rtsEnable = false;
    QString m_settings = u"9600,n,8,1"_qs;
    short m_inputLen = 0;
    QString m_openedDevice;
    QString m_pendingFailure;
    // Bytes read from the device and not yet taken by ReceiveData, from
    // m_inputStart on.
    QByteArray m_input;
    qsizetype m_inputStart = 0;
};

// The text of a refusal: trailing blanks, control characters and full stops
// cut, since the error report adds its own full stop.
QString ControlErrorText(const QString &description);
