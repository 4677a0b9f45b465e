// Arbitrary text as a serial control's Settings: the parser either refuses
// it with an error that names the text, or gives line parameters that a
// serial port takes, each the one its field spells.

#include "app/serial/linesettings.h"
#include "toolkit/exception.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Aborts instead of throwing, so a violation raised inside the try block below is not swallowed by
// its catch (...).
[[noreturn]] void violation(const char *what, const QString &text)
{
    std::fprintf(
        stderr, "fuzz invariant violated: %s\ntext: \"%s\"\n", what, text.toUtf8().constData());
    std::abort();
}

// Either case of a letter is accepted. An unknown letter gives nullopt, which compares unequal to
// every parity, so the caller's single comparison also rejects it.
std::optional<QSerialPort::Parity> parityOf(QChar letter)
{
    switch (letter.unicode()) {
    case 'n':
    case 'N':
        return QSerialPort::NoParity;
    case 'e':
    case 'E':
        return QSerialPort::EvenParity;
    case 'o':
    case 'O':
        return QSerialPort::OddParity;
    case 'm':
    case 'M':
        return QSerialPort::MarkParity;
    case 's':
    case 'S':
        return QSerialPort::SpaceParity;
    default:
        return std::nullopt;
    }
}

// Splits the text again on its own and compares field by field, so the parser's result is not
// measured against itself. " 9600 , e,8,1.5" must give 9600 baud, even parity, 8 data bits and one
// and a half stop bits.
void checkAccepted(const QString &text, const LineSettings &settings)
{
    if (settings.baudRate < 1 || settings.baudRate > 4000000)
        violation("baud rate out of 1..4000000", text);
    if (settings.dataBits < QSerialPort::Data5 || settings.dataBits > QSerialPort::Data8)
        violation("data bits out of 5..8", text);
    switch (settings.stopBits) {
    case QSerialPort::OneStop:
    case QSerialPort::OneAndHalfStop:
    case QSerialPort::TwoStop:
        break;
    default:
        violation("stop bits other than 1, 1.5 or 2", text);
    }

    // Each value is the one its field spells: four comma-separated fields,
    // blanks around a field allowed.
    const QStringList fields = text.split(u',');
    // split keeps empty parts, so "9600,n,8," still counts as four fields and fails at the stop
    // bits instead. The at() calls below need this count.
    if (fields.size() != 4)
        violation("accepted a text without exactly four fields", text);
    bool ok = false;
    // The conversion on the left runs first and sets ok, which is why ok is tested last.
    if (fields.at(0).trimmed().toLongLong(&ok) != settings.baudRate || !ok)
        violation("the baud rate is not the first field", text);
    const QString parity = fields.at(1).trimmed();
    // The size test must come first: at(0) on an empty field is out of range.
    if (parity.size() != 1 || parityOf(parity.at(0)) != settings.parity)
        violation("the parity is not the letter of the second field", text);
    if (fields.at(2).trimmed().toLongLong(&ok) != settings.dataBits || !ok)
        violation("the data bits are not the third field", text);
    const QString stop = fields.at(3).trimmed();
    // Stays empty for any other spelling, such as "1.0", and an empty optional differs from every
    // stop bits value.
    std::optional<QSerialPort::StopBits> spelled;
    if (stop == u"1")
        spelled = QSerialPort::OneStop;
    else if (stop == u"1.5")
        spelled = QSerialPort::OneAndHalfStop;
    else if (stop == u"2")
        spelled = QSerialPort::TwoStop;
    if (spelled != settings.stopBits)
        violation("the stop bits are not the fourth field", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Invalid UTF-8 becomes replacement characters, so the parser and the checks see the same
    // decoded text, not the raw bytes.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        checkAccepted(text, ParseLineSettings(text));
    } catch (const Exception &error) {
        // The text must appear unaltered between the quotes, blanks included; whatever follows the
        // closing quote is left open.
        if (!error.message().startsWith(u"Invalid Settings \""_s + text + u'"'))
            violation("a refusal that does not start with Invalid Settings \"<the text>\"", text);
    } catch (...) {
        violation("a failure other than Exception", text);
    }
    return 0;
}
