#pragma once

#include <QSerialPort>
#include <QString>

// The line parameters of a settings text such as "9600,n,8,1": baud rate,
// parity (n, e, o, m or s), data bits (5 to 8) and stop bits (1, 1.5 or 2).
struct LineSettings {
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    friend bool operator==(const LineSettings &a, const LineSettings &b)
    {
        return a.baudRate == b.baudRate && a.parity == b.parity && a.dataBits == b.dataBits
            && a.stopBits == b.stopBits;
    }
};

// Parses a settings text; throws Exception with a message that names the
// text and says what is wrong with it.
LineSettings ParseLineSettings(const QString &text);

// Gives the port those parameters: now when it is open, at its opening when
// it is not.
void ApplyLineSettings(QSerialPort &port, const LineSettings &settings);
