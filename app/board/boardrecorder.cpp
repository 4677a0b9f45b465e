/*
 * Turns what the board's model reports into lines for the current writer, which exists just while
 * a record runs. Starting swaps the writer; stopping or a failed write drops it. Listeners then
 * hear the new path, empty for none.
 */
#include "app/board/boardrecorder.h"

#include "app/board/boardstate.h"
#include "app/board/recordwriter.h"
#include "toolkit/exception.h"
#include "toolkit/guarded.h"

#include <QFileInfo>

BoardRecorder::BoardRecorder(BoardState &board, QObject *parent)
    : QObject(parent)
    , m_board(board)
    , m_capacity(RecordWriter::DefaultCapacity)
{
    connect(&board, &BoardState::reported, this, &BoardRecorder::record);
}

BoardRecorder::~BoardRecorder() = default;

void BoardRecorder::start(const QString &path)
{
    const QString absolute = path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
    if (m_writer && m_writer->path() == absolute)
        return;
    // Opened before the old writer is let go: when this throws, the running record goes on
    // untouched.
    std::unique_ptr<RecordWriter> writer = RecordWriter::open(absolute, m_capacity);
    connect(writer.get(), &RecordWriter::failed, this, &BoardRecorder::writerFailed);
    m_writer = std::move(writer);
    Q_EMIT recordingChanged(absolute);
}

void BoardRecorder::stop()
{
    if (!m_writer)
        return;
    m_writer.reset();
    Q_EMIT recordingChanged(QString());
}

QString BoardRecorder::path() const
{
    return m_writer ? m_writer->path() : QString();
}

quint64 BoardRecorder::droppedCount() const
{
    return m_writer ? m_writer->droppedCount() : 0;
}

void BoardRecorder::record(const BoardEvent &event)
{
    // The model sets its port before it reports, so the line of a Connected event already names
    // the new port.
    if (m_writer)
        m_writer->write({ event, m_board.port() });
}

void BoardRecorder::writerFailed(const QString &message)
{
    // The failing writer is inside its own signal: it goes once that returns.
    if (RecordWriter *writer = qobject_cast<RecordWriter *>(sender()); writer == m_writer.get()) {
        // With a parent the writer is still deleted if the recorder goes before the event loop
        // gets to it. It is released before the signal, so listeners find `path()` empty.
        writer->setParent(this);
        m_writer.release()->deleteLater();
        Q_EMIT recordingChanged(QString());
    }
    RunGuarded([&message] { throw Exception(message); });
}
