/*
 * Gathers the header and the visited entries as bytes, writes them to a QSaveFile in chunks and
 * commits after the last one.
 */
#include "app/board/recordsave.h"

#include "toolkit/exception.h"

#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace RecordSave {

QString CannotSave(const QString &path, const QString &reason)
{
    return u"Cannot save the record to %1: %2"_s.arg(path, reason);
}

void Save(const QString &path, const Visit &visit)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(CannotSave(path, file.errorString()));
    // Lines are gathered into chunks: a history of days holds many.
    QByteArray chunk = RecordLine::Header();
    bool failed = false;
    const auto flush = [&file, &chunk, &failed] {
        // After a failed write later chunks are discarded: the visit still runs to its end, but
        // the chunk stays small.
        if (!failed && file.write(chunk) != chunk.size())
            failed = true;
        chunk.clear();
    };
    visit([&chunk, &flush](const RecordEntry &entry) {
        chunk += RecordLine::Line(entry);
        if (chunk.size() >= 64 * 1024)
            flush();
    });
    flush();
    // When a write failed, commit() is not called, and the QSaveFile discards its temporary file
    // on destruction.
    if (failed || !file.commit())
        throw Exception(CannotSave(path, file.errorString()));
}

} // namespace RecordSave
