#pragma once

#include <QObject>

#include <memory>

class BoardState;
class History;
class HistorySource;
class HistoryWindow;
struct BoardEvent;

// The board's history from the panel's start: every event of the board's
// model goes into it. Its window is made the first time it is shown, so a
// panel whose history nobody looks at costs only the history itself.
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

private:
    void add(const BoardEvent &event);

    std::unique_ptr<History> m_history;
    std::unique_ptr<HistorySource> m_source;
    std::unique_ptr<HistoryWindow> m_window;
};
