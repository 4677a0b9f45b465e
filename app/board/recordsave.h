#pragma once

#include "app/board/recordline.h"

#include <QString>

#include <functional>

// Writes a whole record in one go, as "Save History As…" writes what the
// history keeps: the header, then one line for each entry the visit gives,
// in the record's columns. The file is written beside its place and takes
// it only once every line is on disk (QSaveFile), so a failure part way
// leaves the file that was there as it was. Unlike the running record, it
// replaces the file.
namespace RecordSave {

using Emit = std::function<void(const RecordEntry &entry)>;
using Visit = std::function<void(const Emit &emit)>;

// Throws Exception with the path and the reason when the file cannot be
// written.
void Save(const QString &path, const Visit &visit);

QString CannotSave(const QString &path, const QString &reason);

} // namespace RecordSave
