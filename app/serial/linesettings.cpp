/*
 * Parses a comma-separated settings text into typed line parameters and, as a separate step, hands
 * them to a port. ParseLineSettings checks the fields from left to right and ends at the first bad
 * one, since refuse() throws. A caller therefore gets either a complete LineSettings or an
 * exception.
 */
#include "app/serial/linesettings.h"

#include "toolkit/exception.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

constexpr qint32 highestBaudRate = 4000000;

// Never returning is what lets parseParity end in this call without a value, and lets the parser
// use each field after its check.
[[noreturn]] void refuse(const QString &text, const QString &why)
{
    throw Exception(u"Invalid Settings \"%1\": %2 (expected baud,parity,data bits,stop bits, "
                    u"such as 9600,n,8,1)"_s.arg(text, why));
}

QSerialPort::Parity parseParity(const QString &field, const QString &text)
{
    // The size test guards at(0) against an empty field and also turns away words such as "none".
    if (field.size() == 1) {
        switch (field.at(0).toLower().unicode()) {
        case 'n':
            return QSerialPort::NoParity;
        case 'e':
            return QSerialPort::EvenParity;
        case 'o':
            return QSerialPort::OddParity;
        case 'm':
            return QSerialPort::MarkParity;
        case 's':
            return QSerialPort::SpaceParity;
        }
    }
    refuse(text, u"parity must be n, e, o, m or s"_s);
}

} // namespace

LineSettings ParseLineSettings(const QString &text)
{
    // Empty parts are kept: "9600,,8,1" has four fields and fails at the parity, while a trailing
    // comma makes five and fails here.
    const QStringList fields = text.split(u',');
    if (fields.size() != 4)
        refuse(text, u"four fields are needed"_s);

    LineSettings settings;
    bool ok = false;
    const QString baud = fields.at(0).trimmed();
    settings.baudRate = baud.toInt(&ok);
    if (!ok || settings.baudRate <= 0 || settings.baudRate > highestBaudRate)
        refuse(text, u"the baud rate must be a whole number from 1 to %1"_s.arg(highestBaudRate));

    settings.parity = parseParity(fields.at(1).trimmed(), text);

    const int dataBits = fields.at(2).trimmed().toInt(&ok);
    if (!ok || dataBits < 5 || dataBits > 8)
        refuse(text, u"data bits must be 5, 6, 7 or 8"_s);
    // The cast holds because the enum's values are the bit counts themselves, 5 to 8.
    settings.dataBits = QSerialPort::DataBits(dataBits);

    const QString stop = fields.at(3).trimmed();
    if (stop == u"1")
        settings.stopBits = QSerialPort::OneStop;
    else if (stop == u"1.5")
        settings.stopBits = QSerialPort::OneAndHalfStop;
    else if (stop == u"2")
        settings.stopBits = QSerialPort::TwoStop;
    else
        refuse(text, u"stop bits must be 1, 1.5 or 2"_s);
    return settings;
}

void ApplyLineSettings(QSerialPort &port, const LineSettings &settings)
{
    port.setBaudRate(settings.baudRate);
    port.setParity(settings.parity);
    port.setDataBits(settings.dataBits);
    port.setStopBits(settings.stopBits);
}
