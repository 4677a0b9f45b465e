#pragma once

#include "app/board/recordline.h"

#include <QList>
#include <QString>

#include <array>

class QIODevice;

// Reads a record back one line at a time, so that a record of any length
// takes the same small memory: `next()` gives each entry in turn and steps
// over what is no entry (the header, a count of dropped lines) and over a
// line it cannot read, which it notes by its number; the lines before and
// after such a line are read as usual. A last line without its line end was
// cut off while it was written (a copy of a record being written, a full
// disk): it is noted too, not read, since its last field may be short.
class RecordReader {
public:
    explicit RecordReader(QIODevice &device);

    // The next entry; false at the end of the device or on a read error.
    bool next(RecordEntry &entry);

    qint64 linesRead() const { return m_lineNumber; }
    // The number of each line that could not be read, in order: the first
    // `ListedLimit` of them, with `badLineCount()` counting them all.
    static constexpr int ListedLimit = 10;
    const QList<qint64> &badLines() const { return m_badLines; }
    qint64 badLineCount() const { return m_badLineCount; }
    // The number of the last line when it was cut off, else 0.
    qint64 cutOffLine() const { return m_cutOffLine; }
    // The lines "dropped" lines say the writer could not write.
    quint64 droppedCount() const { return m_dropped; }
    // The device's own error when reading it failed, else empty.
    QString readError() const { return m_readError; }

    // One text for every line that could not be read, naming the file:
    // "Line 7 of /tmp/board.csv cannot be read", "Lines 7, 9 and 12 of ...",
    // "... and line 40, the last, is cut off"; empty when every line was read.
    QString problems(const QString &path) const;

private:
    void noteBadLine();

    QIODevice &m_device;
    // One line at most of this size is kept; a longer one is no record's and
    // is read on to its end and noted.
    std::array<char, 4096> m_buffer {};
    qint64 m_lineNumber = 0;
    QList<qint64> m_badLines;
    qint64 m_badLineCount = 0;
    qint64 m_cutOffLine = 0;
    quint64 m_dropped = 0;
    QString m_readError;
};
