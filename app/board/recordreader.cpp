/*
 * Turns the bytes of a device into entries on demand and keeps a tally of what it had to skip.
 * Each call of next() goes on from where the device stands and loops until RecordLine::Parse
 * yields an entry or the input ends. The text of problems() comes from these tallies, so it is
 * complete only once next() has returned false.
 */
#include "app/board/recordreader.h"

#include <QIODevice>

using namespace Qt::StringLiterals;

RecordReader::RecordReader(QIODevice &device)
    : m_device(device)
{
}

void RecordReader::noteBadLine()
{
    // The count goes on past the list's limit, so problems() can tell how many numbers it leaves
    // out.
    ++m_badLineCount;
    if (m_badLines.size() < ListedLimit)
        m_badLines.append(m_lineNumber);
}

bool RecordReader::next(RecordEntry &entry)
{
    for (;;) {
        // readLine() keeps one byte for a terminating null, so a piece holds at most 4095 bytes,
        // line end included.
        const qint64 length = m_device.readLine(m_buffer.data(), qint64(m_buffer.size()));
        if (length <= 0) {
            // A negative length also comes at the plain end; atEnd() tells the two apart.
            if (length < 0 && !m_device.atEnd())
                m_readError = m_device.errorString();
            return false;
        }
        ++m_lineNumber;
        QByteArrayView line(m_buffer.data(), length);
        if (!line.endsWith('\n')) {
            if (m_device.atEnd()) {
                m_cutOffLine = m_lineNumber;
                return false;
            }
            // Longer than any line of a record: read to its end.
            qint64 more = 0;
            // These pieces do not raise m_lineNumber: the long line counts as one, and later
            // numbers stay right.
            do {
                more = m_device.readLine(m_buffer.data(), qint64(m_buffer.size()));
            } while (more > 0 && m_buffer[size_t(more - 1)] != '\n');
            noteBadLine();
            continue;
        }
        // A spreadsheet may save the file with a byte-order mark.
        if (m_lineNumber == 1 && line.startsWith("\xEF\xBB\xBF"))
            line = line.sliced(3);
        const std::optional<RecordLine::Parsed> parsed = RecordLine::Parse(line);
        if (!parsed) {
            noteBadLine();
            continue;
        }
        switch (parsed->type) {
        case RecordLine::Parsed::Type::Header:
            continue;
        case RecordLine::Parsed::Type::Dropped:
            m_dropped += parsed->dropped;
            continue;
        case RecordLine::Parsed::Type::Entry:
            entry = parsed->entry;
            return true;
        }
    }
}

QString RecordReader::problems(const QString &path) const
{
    QStringList parts;
    if (m_badLineCount > 0) {
        QStringList numbers;
        for (const qint64 line : m_badLines)
            numbers.append(QString::number(line));
        // With 12 bad lines the list holds ten numbers and "2 more" is appended, to follow the
        // "and".
        const qint64 unlisted = m_badLineCount - m_badLines.size();
        if (unlisted > 0)
            numbers.append(u"%1 more"_s.arg(unlisted));
        QString listed = numbers.constLast();
        if (numbers.size() > 1)
            listed = QStringList(numbers.mid(0, numbers.size() - 1)).join(u", "_s) + u" and "_s
                + listed;
        // One arg() call with every piece: a path may hold "%1" of its own.
        parts.append(u"%1 %2 of %3 cannot be read"_s.arg(
            m_badLineCount == 1 ? u"Line"_s : u"Lines"_s, listed, path));
    }
    // A part that follows another starts in lower case and omits the path, which the first has
    // named.
    if (m_cutOffLine > 0) {
        if (parts.isEmpty())
            parts.append(
                u"Line %1 of %2, the last, is cut off"_s.arg(QString::number(m_cutOffLine), path));
        else
            parts.append(u"line %1, the last, is cut off"_s.arg(m_cutOffLine));
    }
    if (!m_readError.isEmpty())
        parts.append(parts.isEmpty() ? u"%1 cannot be read to its end: %2"_s.arg(path, m_readError)
                                     : u"the rest cannot be read: %1"_s.arg(m_readError));
    return parts.join(u"; "_s);
}
