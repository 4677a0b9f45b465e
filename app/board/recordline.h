#pragma once

#include "app/board/boardevent.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QMetaType>

#include <optional>

// One entry of a record: what the panel learnt of the board and the Com port
// it came through (1..4, 0 when none was ever connected).
struct RecordEntry {
    BoardEvent event;
    short port = 0;
};

Q_DECLARE_METATYPE(RecordEntry)

// The lines of a record of the board: CSV (RFC 4180: fields separated by
// commas, a field that holds a comma, a quote or a line break in quotes with
// its quotes doubled, each line ended by CR LF), UTF-8, after one header
// line. Each line holds the time (ISO 8601, local time to the millisecond
// with its UTC offset), the port ("Com1"), what it was, its number and its
// value:
//
//     time,port,event,number,value
//     2026-12-18T05:10:05.123+01:00,Com1,relay,2,1
//     2026-12-18T05:10:06.001+01:00,Com1,temperature,,25
//     2026-12-18T05:10:07.500+01:00,Com1,gone,,
//     2026-12-18T05:10:09.020+01:00,,dropped,,17
//
// Relays and inputs are numbered 1 to 4 with the value 1 for on, 0 for off;
// the temperature is the byte the board sent, 0 to 255. "connected",
// "disconnected", "gone" and "returned" tell what became of the port.
// "dropped" says how many lines could not be written from its time on (the
// disk did not keep up); it counts, it is no event of the board.
namespace RecordLine {

QByteArray Header();

// The CSV form of one field: as it is, or quoted when it must be.
QByteArray Field(QByteArrayView text);

// The wall-clock time of a moment as the record writes it: local time with
// its UTC offset, e.g. "2026-12-18T05:10:05.123+01:00".
QByteArray Time(qint64 wallMs);

QByteArray Line(const RecordEntry &entry);
QByteArray DroppedLine(qint64 wallMs, quint64 count);

// What one line of a record held. A line is read with or without its CR LF
// (or a bare LF).
struct Parsed {
    enum class Type : quint8 { Entry, Header, Dropped };
    Type type = Type::Entry;
    RecordEntry entry;
    quint64 dropped = 0;
};
std::optional<Parsed> Parse(QByteArrayView line);

// The time "2026-12-18T05:10:05.123+01:00" (also with "Z", with no or any
// number of fraction digits, or with the offset as +0100) as milliseconds
// since the epoch; nullopt for anything else.
std::optional<qint64> ParseTime(QByteArrayView text);

} // namespace RecordLine
