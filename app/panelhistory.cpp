/*
 * Collects the board's events into one history from construction on, and opens windows that draw
 * it or a record read from disk. The live window is made once and then reused, while each record
 * gets a new window that deletes itself on closing. Both kinds are given openRecord() as a
 * callback, so a record can be opened from either.
 */
#include "app/panelhistory.h"

#include "app/board/boardstate.h"
#include "app/board/history.h"
#include "app/historyfiles.h"
#include "app/historysource.h"
#include "app/historywindow.h"
#include "app/recordwindow.h"
#include "toolkit/exception.h"

#include <QDir>
#include <QFileInfo>

PanelHistory::PanelHistory(BoardState *board, QObject *parent)
    : QObject(parent)
    , m_history(std::make_unique<History>())
{
    connect(board, &BoardState::reported, this, &PanelHistory::add);
}

PanelHistory::~PanelHistory()
{
    // Record windows have no parent to delete them. One closed earlier has left a null QPointer,
    // and deleting null does nothing.
    for (const QPointer<RecordWindow> &window : std::as_const(m_records))
        delete window.data();
}

void PanelHistory::add(const BoardEvent &event)
{
    m_history->add(event);
}

void PanelHistory::showWindow()
{
    if (!m_window) {
        // The source reads the history and the window reads the source; as members they are
        // destroyed in the reverse order.
        m_source = std::make_unique<HistorySource>(*m_history, SystemBoardTime);
        m_window = std::make_unique<HistoryWindow>();
        m_window->setSource(m_source.get());
        new HistoryFiles(
            *m_window, *m_history, [this](const QString &path) { openRecord(path); },
            QDir::homePath());
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void PanelHistory::openRecord(const QString &path)
{
    std::unique_ptr<RecordWindow> read = RecordWindow::read(path);
    // From here the window owns itself, through WA_DeleteOnClose.
    RecordWindow *window = read.release();
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Drops the entries of windows closed since the last opening, so the list does not grow.
    m_records.removeAll(nullptr);
    m_records.append(window);
    new HistoryFiles(
        *window, window->history(), [this](const QString &next) { openRecord(next); },
        QFileInfo(path).absolutePath());
    window->show();
    window->raise();
    window->activateWindow();
    // Told once the record is drawn, the lines before and after it with it.
    if (!window->problems().isEmpty())
        throw Exception(window->problems());
}
