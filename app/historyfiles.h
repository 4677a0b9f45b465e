#pragma once

#include <QObject>
#include <QString>

#include <functional>

class History;
class HistoryWindow;
class QAction;

// The commands of a history window's File menu on files: "Save History As…"
// (the desktop's Save As key) writes what the window's history keeps as a
// record, replacing the file chosen; "Open Record…" (the Open key) asks for
// a record and hands its path on, to be shown in a window of its own. Each
// asks with a file dialog (`saveHistoryDialog`, `openRecordDialog`). A file
// that cannot be written is an error report with the path and the system's
// reason, and nothing else changes.
class HistoryFiles : public QObject {
    Q_OBJECT

public:
    using OpenRecord = std::function<void(const QString &path)>;

    // Lives as long as the window; `history` must too.
    HistoryFiles(HistoryWindow &window, const History &history, OpenRecord openRecord,
        const QString &folder);

    QAction *saveAction() const { return m_save; }
    QAction *openAction() const { return m_open; }

private:
    void save();
    void open();

    HistoryWindow &m_window;
    const History &m_history;
    OpenRecord m_openRecord;
    QString m_folder;
    QAction *m_save;
    QAction *m_open;
};
