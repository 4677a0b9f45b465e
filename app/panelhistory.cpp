#include "app/panelhistory.h"

#include "app/board/boardstate.h"
#include "app/board/history.h"
#include "app/historysource.h"
#include "app/historywindow.h"

PanelHistory::PanelHistory(BoardState *board, QObject *parent)
    : QObject(parent)
    , m_history(std::make_unique<History>())
{
    connect(board, &BoardState::reported, this, &PanelHistory::add);
}

PanelHistory::~PanelHistory() = default;

void PanelHistory::add(const BoardEvent &event)
{
    m_history->add(event);
}

void PanelHistory::showWindow()
{
    if (!m_window) {
        m_source = std::make_unique<HistorySource>(*m_history, SystemBoardTime);
        m_window = std::make_unique<HistoryWindow>();
        m_window->setSource(m_source.get());
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
