#pragma once

#include "app/board/recordline.h"

#include <QObject>
#include <QString>

#include <memory>
#include <thread>

// Writes the lines of a record to a file on a thread of its own, so that a
// slow or stalled disk (a network folder, a FIFO nobody reads) never holds
// up the GUI thread: `write()` only puts the entry in a bounded queue. When
// the queue is full the entry is dropped and counted, and the next line the
// queue takes is a "dropped" line with the count. The file is appended to,
// with a header line only when it is empty; each batch of lines goes out in
// one write, and a write that fails part way (a full disk) is cut back to
// its last whole line, so the file only ever holds whole lines. After a
// failure nothing more is written and `failed` tells why, once.
class RecordWriter : public QObject {
    Q_OBJECT

public:
    // At the board's top rate (100 reports a second) a stall of 20 s; at
    // a temperature a second and a few changes, more than half an hour.
    static constexpr int DefaultCapacity = 2048;
    // How long the thread gathers lines after the first one of a batch:
    // a line is on disk at most this long after its event.
    static constexpr int GatherMs = 100;
    // How long closing waits for a stalled device before it leaves the
    // last lines to the writing thread and goes on.
    static constexpr int CloseWaitMs = 2000;

    // Opens the file, or a FIFO that is there already, for writing at its
    // end. Throws Exception with the path and the system's reason when it
    // cannot be opened, or when it holds something other than a record.
    static std::unique_ptr<RecordWriter> open(const QString &path, int capacity = DefaultCapacity);

    // Writes what the queue holds, then closes the file.
    ~RecordWriter() override;

    // Never blocks.
    void write(const RecordEntry &entry);

    const QString &path() const { return m_path; }
    quint64 droppedCount() const;

    static QString CannotOpen(const QString &path, const QString &reason);
    static QString Stopped(const QString &path, const QString &reason);

Q_SIGNALS:
    void failed(const QString &message);

private:
    struct Shared;
    RecordWriter(const QString &path, std::shared_ptr<Shared> shared);
    static void run(const std::shared_ptr<Shared> &shared);

    QString m_path;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};
