#pragma once

#include <QObject>
#include <QString>

#include <functional>

class BoardRecorder;
class QAction;
class QWidget;

// The window's menu item for the record on disk: "Record to File…" while
// none runs (it asks for the file, then records to it), "Stop Recording"
// while one does; Ctrl+R works it in the window, with or without a menu
// open. It drives the item a menu gives it (`PanelMenu::addItem()`), or
// else an action of its own on the window, which a menu takes with
// `addAction(action())`.
// A file that cannot be opened is an error report with the path and the
// system's reason, and nothing else changes.
class RecordMenu : public QObject {
    Q_OBJECT

public:
    // On the window, for the recorder it starts and stops.
    RecordMenu(QWidget &window, BoardRecorder &recorder, QAction *item = nullptr);

    QAction *action() const { return m_action; }

    // Asks for the file to record to; empty when the user cancels. The
    // panel asks with a file dialog; tests answer themselves.
    using AskPath = std::function<QString(QWidget *parent, const QString &suggested)>;
    void setAskPath(AskPath ask) { m_askPath = std::move(ask); }

private:
    void triggered();
    void showState();

    QWidget &m_window;
    BoardRecorder &m_recorder;
    QAction *m_action = nullptr;
    AskPath m_askPath;
    QString m_lastFolder;
};
