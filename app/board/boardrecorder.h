#pragma once

#include <QObject>
#include <QString>

#include <memory>

class BoardState;
class RecordWriter;
struct BoardEvent;

// The record of the board on disk that the menu, the command line and the
// session bus start and stop: while it runs, every event of the board's
// model (each report acted on, each change of the port) becomes a line of
// the file, across Disconnect, Connect and a device's return, until
// `stop()` or the end of the program. One record at a time.
//
// `start()` raises the failure to open the file as an Exception (the path
// and the system's reason) and changes nothing then. A write that fails
// later (a full disk) ends the record with one error report.
class BoardRecorder : public QObject {
    Q_OBJECT

public:
    explicit BoardRecorder(BoardState &board, QObject *parent = nullptr);
    ~BoardRecorder() override;

    // Starts recording to the file (taken from the working folder when the
    // path is relative), in place of the record running; the same file
    // again changes nothing.
    void start(const QString &path);
    void stop();

    // The absolute path of the file being recorded to; empty when none.
    QString path() const;
    bool isRecording() const { return m_writer != nullptr; }
    quint64 droppedCount() const;

    // The capacity of the queue each record gets.
    void setQueueCapacity(int lines) { m_capacity = lines; }

Q_SIGNALS:
    void recordingChanged(const QString &path);

private:
    void record(const BoardEvent &event);
    void writerFailed(const QString &message);

    BoardState &m_board;
    std::unique_ptr<RecordWriter> m_writer;
    int m_capacity;
};
