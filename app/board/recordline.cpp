/*
 * Converts between board events and the CSV lines of a record, in both directions. `Line()` and
 * `DroppedLine()` build the five columns with a local time that carries its UTC offset. `Parse()`
 * splits a line, checks each column against what its event word allows, and refuses the whole line
 * rather than guess at a part. Reader and writer share the event words, so a change to a column or
 * word has to hold for both and for records already on disk.
 */
#include "app/board/recordline.h"

#include "app/serial/boardline.h"

#include <array>
#include <cstdio>
#include <ctime>

namespace RecordLine {

namespace {

constexpr char lineEnd[] = "\r\n";

// `parseKind()` compares with these same words, so changing one makes lines already written with
// it unreadable.
const char *eventWord(BoardEvent::Kind kind)
{
    switch (kind) {
    case BoardEvent::Kind::Relay:
        return "relay";
    case BoardEvent::Kind::Input:
        return "input";
    case BoardEvent::Kind::Temperature:
        return "temperature";
    case BoardEvent::Kind::Connected:
        return "connected";
    case BoardEvent::Kind::Disconnected:
        return "disconnected";
    case BoardEvent::Kind::Gone:
        return "gone";
    case BoardEvent::Kind::Returned:
        return "returned";
    }
    return "";
}

// A port out of range, such as the 0 before the first Connect, gives an empty field, which
// `parsePort()` reads back as 0.
QByteArray portField(short port)
{
    if (port < BoardLine::FirstPort || port > BoardLine::LastPort)
        return QByteArray();
    return BoardLine::PortName(port).toUtf8();
}

// Floor division, so that a moment before the epoch keeps its milliseconds
// positive.
qint64 floorDiv(qint64 a, qint64 b)
{
    // For a positive `b`. -1 / 1000 is 0 with remainder -1, so the result is -1, and `Time()` is
    // left with 999 milliseconds.
    return a / b - (a % b < 0 ? 1 : 0);
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
qint64 daysFromCivil(qint64 year, int month, int day)
{
    // Years are counted from March, which puts the leap day at the end: January and February
    // belong to the year before.
    year -= month <= 2 ? 1 : 0;
    const qint64 era = floorDiv(year, 400);
    const qint64 yearOfEra = year - era * 400;
    // March counts as month 0 and February as 11. The fraction gives the days before the month: 31
    // for April, (153 + 2) / 5, and 61 for May.
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days. For 1970-01-01 the era is 4 and the day in it 135080; 4
    // * 146097 + 135080 is 719468, so the result is 0.
    return era * 146097 + dayOfEra - 719468;
}

int daysInMonth(qint64 year, int month)
{
    // The month must be 1 to 12, since it indexes the table. 2000 is a leap year, 1900 is not.
    static constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Reads `count` digits at `at` as a number; -1 when one is no digit.
int digits(QByteArrayView text, qsizetype at, int count)
{
    // Text that ends too soon gives -1 as well, so callers need no length check of their own.
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// An unsigned decimal number with no sign, no blanks and no leading "+".
std::optional<quint64> number(QByteArrayView text)
{
    // Nineteen digits fit in 64 bits whatever they are; twenty might overflow.
    if (text.isEmpty() || text.size() > 19)
        return std::nullopt;
    quint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + quint64(c - '0');
    }
    return value;
}

constexpr int fieldCount = 5;
// A longer line is none of a record's: no field of one comes near.
constexpr int lineLimit = 512;

// Splits one CSV line into its fields, unquoting them into `storage`.
// False for a line with another number of fields or a broken quote.
bool splitFields(QByteArrayView line, std::array<QByteArrayView, fieldCount> &fields,
    std::array<char, lineLimit> &storage)
{
    // This also bounds `storage`: each byte stored uses up at least one byte of the line. The
    // fields are views into the line or `storage`, so both must outlive them.
    if (line.size() > lineLimit)
        return false;
    int field = 0;
    qsizetype at = 0;
    qsizetype stored = 0;
    for (;;) {
        if (field == fieldCount)
            return false;
        if (at < line.size() && line[at] == '"') {
            const qsizetype start = stored;
            ++at;
            for (;;) {
                if (at == line.size())
                    return false;
                const char c = line[at++];
                if (c == '"') {
                    // Two quotes inside a quoted field stand for one; a single quote ends the
                    // field.
                    if (at < line.size() && line[at] == '"') {
                        storage[size_t(stored++)] = '"';
                        ++at;
                        continue;
                    }
                    break;
                }
                storage[size_t(stored++)] = c;
            }
            fields[size_t(field++)] = QByteArrayView(storage.data() + start, stored - start);
            if (at == line.size())
                break;
            // After the closing quote just a comma or the end of the line may follow.
            if (line[at] != ',')
                return false;
            ++at;
            continue;
        }
        const qsizetype start = at;
        while (at < line.size() && line[at] != ',') {
            if (line[at] == '"')
                return false;
            ++at;
        }
        fields[size_t(field++)] = line.sliced(start, at - start);
        if (at == line.size())
            break;
        // A comma at the very end leads to one more round, which adds an empty field. The lines of
        // port events need this: they end in two empty columns.
        ++at;
    }
    return field == fieldCount;
}

// Tells no port (0, from an empty field) from a bad one (nullopt). The name has to match exactly,
// capital included.
std::optional<short> parsePort(QByteArrayView text)
{
    if (text.isEmpty())
        return short(0);
    if (text.size() != 4 || !text.startsWith("Com"))
        return std::nullopt;
    const int port = text[3] - '0';
    if (port < BoardLine::FirstPort || port > BoardLine::LastPort)
        return std::nullopt;
    return short(port);
}

std::optional<BoardEvent::Kind> parseKind(QByteArrayView word)
{
    using Kind = BoardEvent::Kind;
    // Listed by hand: a new kind missing here could be written but not read back.
    static constexpr Kind kinds[] = { Kind::Relay, Kind::Input, Kind::Temperature, Kind::Connected,
        Kind::Disconnected, Kind::Gone, Kind::Returned };
    for (const Kind kind : kinds) {
        if (word == eventWord(kind))
            return kind;
    }
    return std::nullopt;
}

} // namespace

// `Parse()` knows the header by these same five names.
QByteArray Header()
{
    return QByteArrayLiteral("time,port,event,number,value\r\n");
}

// Quotes just where CSV needs it, doubling the quotes inside: a,"b becomes "a,""b".
QByteArray Field(QByteArrayView text)
{
    bool quote = false;
    for (const char c : text) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            quote = true;
            break;
        }
    }
    if (!quote)
        return text.toByteArray();
    QByteArray quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

QByteArray Time(qint64 wallMs)
{
    // Rounded down, so that the milliseconds are 0 to 999 for moments before 1970 too: -1 gives
    // second -1 and 999.
    const qint64 seconds = floorDiv(wallMs, 1000);
    const int millis = int(wallMs - seconds * 1000);
    const time_t asTime = time_t(seconds);
    tm local {};
    // localtime_r, unlike QDateTime's local time, takes no lock shared with
    // the GUI thread, and gives the offset that held at that moment.
    if (!localtime_r(&asTime, &local))
        return QByteArray();
    // The sign is split off so that hours and minutes both print as positive: -12600 seconds is
    // -210 minutes, written as -03:30.
    const long offsetMinutes = local.tm_gmtoff / 60;
    const long offset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[48];
    const int length
        = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld",
            local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
            local.tm_sec, millis, offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return QByteArray(text, length);
}

QByteArray Line(const RecordEntry &entry)
{
    const BoardEvent &event = entry.event;
    QByteArray line = Time(event.time.wallMs);
    line += ',';
    // Port names and the words here need no quotes; Field() keeps that true.
    line += Field(portField(entry.port));
    line += ',';
    line += eventWord(event.kind);
    line += ',';
    // The number column is filled for relays and inputs alone. A temperature leaves it empty, and
    // a port event leaves the value empty too, its number being in the port column.
    if (event.kind == BoardEvent::Kind::Relay || event.kind == BoardEvent::Kind::Input)
        line += QByteArray::number(event.number);
    line += ',';
    if (event.isReport())
        line += QByteArray::number(event.value);
    line += lineEnd;
    return line;
}

// Keeps the five columns, with port and number empty and the count in the value column.
QByteArray DroppedLine(qint64 wallMs, quint64 count)
{
    return Time(wallMs) + ",,dropped,," + QByteArray::number(count) + lineEnd;
}

// Takes a time with any UTC offset, not just the form `Time()` writes: "Z", +02:00 or +0200, and a
// fraction of any length or none. A time without an offset is refused, since it names no definite
// moment.
std::optional<qint64> ParseTime(QByteArrayView text)
{
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    // The order matters. A valid second means that the text has at least 19 characters, so the
    // separators can be read, and the month is checked before it reaches `daysInMonth()`.
    if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0
        || minute > 59 || second < 0 || second > 59 || text[4] != '-' || text[7] != '-'
        || text[10] != 'T' || text[13] != ':' || text[16] != ':' || day > daysInMonth(year, month))
        return std::nullopt;
    qsizetype at = 19;
    int millis = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        int fractionDigits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            // Digits after the third are read but dropped, so a longer fraction is cut, not
            // rounded.
            if (fractionDigits < 3)
                millis = millis * 10 + (text[at] - '0');
            ++fractionDigits;
            ++at;
        }
        if (fractionDigits == 0)
            return std::nullopt;
        // Fills up a short fraction: ".5" was read as 5 and becomes 500.
        for (int i = fractionDigits; i < 3; ++i)
            millis *= 10;
    }
    if (at >= text.size())
        return std::nullopt;
    int offsetMinutes = 0;
    if (text[at] == 'Z') {
        ++at;
    } else if (text[at] == '+' || text[at] == '-') {
        const int sign = text[at] == '-' ? -1 : 1;
        const int offsetHours = digits(text, at + 1, 2);
        qsizetype minutesAt = at + 3;
        if (minutesAt < text.size() && text[minutesAt] == ':')
            ++minutesAt;
        const int offsetRest = digits(text, minutesAt, 2);
        if (offsetHours < 0 || offsetHours > 23 || offsetRest < 0 || offsetRest > 59)
            return std::nullopt;
        offsetMinutes = sign * (offsetHours * 60 + offsetRest);
        at = minutesAt + 2;
    } else {
        return std::nullopt;
    }
    // Anything left after the offset makes the time invalid.
    if (at != text.size())
        return std::nullopt;
    const qint64 days = daysFromCivil(year, month, day);
    // Local time is ahead of UTC by the offset, so the offset is taken away: 12:00 at +02:00 is
    // 43200 - 7200 = 36000 seconds, 10:00 UTC.
    const qint64 seconds = days * 86400 + hour * 3600 + minute * 60 + second - offsetMinutes * 60;
    return seconds * 1000 + millis;
}

// Gives nullopt for a line that breaks a rule. The result holds plain values, not views, so it
// does not depend on the line or the local `storage`.
std::optional<Parsed> Parse(QByteArrayView line)
{
    // Takes a line with CR LF, a bare LF or no ending.
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    std::array<QByteArrayView, fieldCount> fields;
    std::array<char, lineLimit> storage;
    if (!splitFields(line, fields, storage))
        return std::nullopt;
    const QByteArrayView &time = fields[0];
    const QByteArrayView &portText = fields[1];
    const QByteArrayView &word = fields[2];
    const QByteArrayView &numberText = fields[3];
    const QByteArrayView &valueText = fields[4];

    Parsed parsed;
    if (time == "time" && portText == "port" && word == "event" && numberText == "number"
        && valueText == "value") {
        parsed.type = Parsed::Type::Header;
        return parsed;
    }
    const std::optional<qint64> wallMs = ParseTime(time);
    const std::optional<short> port = parsePort(portText);
    if (!wallMs || !port)
        return std::nullopt;
    parsed.entry.port = *port;
    // A record knows only the wall clock: it orders the events read back.
    parsed.entry.event.time = { *wallMs, *wallMs };

    // Tested before the kinds, because a count of dropped lines is no board event and
    // `parseKind()` would refuse it.
    if (word == "dropped") {
        const std::optional<quint64> count = number(valueText);
        if (!count || !numberText.isEmpty())
            return std::nullopt;
        parsed.type = Parsed::Type::Dropped;
        parsed.dropped = *count;
        return parsed;
    }
    const std::optional<BoardEvent::Kind> kind = parseKind(word);
    if (!kind)
        return std::nullopt;
    BoardEvent &event = parsed.entry.event;
    event.kind = *kind;
    using Kind = BoardEvent::Kind;
    switch (*kind) {
    case Kind::Relay:
    case Kind::Input: {
        const std::optional<quint64> which = number(numberText);
        const std::optional<quint64> value = number(valueText);
        // The same limits as in `History::add()`, with the value held to 0 or 1, so an event read
        // back from here is one the history accepts.
        if (!which || *which < 1 || *which > 4 || !value || *value > 1)
            return std::nullopt;
        event.number = quint8(*which);
        event.value = qint16(*value);
        break;
    }
    case Kind::Temperature: {
        const std::optional<quint64> value = number(valueText);
        if (!numberText.isEmpty() || !value || *value > 255)
            return std::nullopt;
        event.value = qint16(*value);
        break;
    }
    case Kind::Connected:
    case Kind::Disconnected:
    case Kind::Gone:
    case Kind::Returned:
        // A port event is about its port, so here the port column may not be empty; it also
        // supplies the event's number.
        if (*port == 0 || !numberText.isEmpty() || !valueText.isEmpty())
            return std::nullopt;
        event.number = quint8(*port);
        break;
    }
    return parsed;
}

} // namespace RecordLine
