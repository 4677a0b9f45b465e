#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class BoardState;
class History;
class HistorySource;
class HistoryWindow;
class RecordWindow;
struct BoardEvent;

// The board's history from the panel's start: every event of the board's
// model goes into it. Its window is made the first time it is shown, so a
// panel whose history nobody looks at costs only the history itself.
// Records opened from a history window's File menu show in windows of their
// own, each gone with what it holds when it closes.
class PanelHistory : public QObject {
    Q_OBJECT

public:
    explicit PanelHistory(BoardState *board, QObject *parent = nullptr);
    ~PanelHistory() override;

    const History &history() const { return *m_history; }
    // The window, once made; nullptr before.
    HistoryWindow *window() const { return m_window.get(); }

    // Shows the history window and brings it to the front.
    void showWindow();

    // Reads the record at `path` and shows it in a window of its own. Throws
    // Exception when it cannot be opened (no window then), and once the
    // window shows when lines of it could not be read.
    void openRecord(const QString &path);

private:
    void add(const BoardEvent &event);

    std::unique_ptr<History> m_history;
    std::unique_ptr<HistorySource> m_source;
    std::unique_ptr<HistoryWindow> m_window;
    // The record windows still open; each deletes itself when closed.
    QList<QPointer<RecordWindow>> m_records;
};
