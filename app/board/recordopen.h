#pragma once

#include "app/board/recordline.h"

#include <QString>

#include <functional>

// Reads a record from disk, as "Open Record…" does: each entry, in the
// file's order, goes to `add` (History::add, which keeps a record of any
// length in the same bounded memory) while the file is read one line at a
// time. Lines it cannot read are stepped over and named, all in one text.
namespace RecordOpen {

struct Result {
    qint64 entries = 0;
    // What could not be read ("Line 7 of /tmp/board.csv cannot be read"),
    // for one report; empty when every line was read.
    QString problems;
};

// Throws Exception with the path and the system's reason when the file
// cannot be opened.
Result Read(const QString &path, const std::function<void(const RecordEntry &entry)> &add);

QString CannotOpen(const QString &path, const QString &reason);

} // namespace RecordOpen
