/*
 * Opens the file and pulls entries from a RecordReader until it gives no more; a failed open
 * throws, a failed read is reported in the result.
 */
#include "app/board/recordopen.h"

#include "app/board/recordreader.h"
#include "toolkit/exception.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace RecordOpen {

QString CannotOpen(const QString &path, const QString &reason)
{
    return u"Cannot open the record %1: %2"_s.arg(path, reason);
}

Result Read(const QString &path, const std::function<void(const RecordEntry &entry)> &add)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(CannotOpen(path, file.errorString()));
    RecordReader reader(file);
    Result result;
    RecordEntry entry;
    while (reader.next(entry)) {
        add(entry);
        ++result.entries;
    }
    // Asked after the loop, since a cut-off last line or a read error shows only then.
    result.problems = reader.problems(path);
    return result;
}

} // namespace RecordOpen
