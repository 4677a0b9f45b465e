#pragma once

#include "app/board/recordsave.h"

class History;

// What the history keeps, as the lines of a record ("Save History As…"),
// oldest first, in the record's columns, so that "Open Record…" and any CSV
// reader read it back.
//
// An exact event is written as the running record writes it: its wall time,
// the Com port it came through (that of the port event before it; none
// before the first), what it was, its number and value.
//
// A summarised slot of 30 seconds keeps only its lowest, highest and last
// value, so it is written as one line per slot and lane: the slot's last
// value, stamped at the slot's end (the time of its last change). Read back,
// the lane holds that value from then on, as the history held it after the
// slot. The lines of one slot go in the order of those times, so that a port
// closed after a lane's last change still leaves the gap after it. A slot
// of the port lane becomes "connected", "disconnected" or "gone" with the
// Com number of its last event ("returned" is written as "connected": both
// leave the port open); the lanes' lines of that slot name the same port.
namespace HistoryRecord {

void Visit(const History &history, const RecordSave::Emit &emit);

// RecordSave::Save of what `history` keeps.
void Save(const QString &path, const History &history);

} // namespace HistoryRecord
