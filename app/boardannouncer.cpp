/*
 * Gathers the board's relay and input reports into short announcements. The board's `reported`
 * signal feeds `take`, which passes on changes of state and starts a single-shot timer; its
 * timeout runs `announce`, which joins the batch into one text and empties it. `m_names` and
 * `m_states` are parallel lists, so they must grow and be cleared together.
 */
#include "app/boardannouncer.h"

#include "app/board/boardstate.h"

#include <QAccessible>
#include <QWidget>
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QAccessibleAnnouncementEvent>
#endif

using namespace Qt::StringLiterals;

BoardAnnouncer::BoardAnnouncer(BoardState *board, QWidget *window, int windowMs)
    : QObject(window)
    , m_window(window)
{
    m_batch.setSingleShot(true);
    m_batch.setInterval(windowMs);
    connect(&m_batch, &QTimer::timeout, this, &BoardAnnouncer::announce);
    connect(board, &BoardState::reported, this, &BoardAnnouncer::take);
}

void BoardAnnouncer::take(const BoardEvent &event)
{
    const bool relay = event.kind == BoardEvent::Kind::Relay;
    if ((!relay && event.kind != BoardEvent::Kind::Input) || event.number < 1 || event.number > 4)
        return;
    // Relays use slots 0 to 3 and inputs 4 to 7: input 2 is at 4 + 2 - 1 = 5. An empty slot equals
    // neither true nor false, so an item's first report counts as a change.
    std::optional<bool> &known = m_known[std::size_t((relay ? 0 : 4) + event.number - 1)];
    const bool on = event.value != 0;
    if (known == on)
        return;
    known = on;
    const QString name = (relay ? u"Relay %1"_s : u"Input %1"_s).arg(event.number);
    const QString state = on ? u"on"_s : u"off"_s;
    const qsizetype index = m_names.indexOf(name);
    if (index >= 0) {
        m_states[index] = state;
    } else {
        m_names << name;
        m_states << state;
    }
    // A running timer is not restarted, or steady changes could put the announcement off without
    // end.
    if (!m_batch.isActive())
        m_batch.start();
}

void BoardAnnouncer::announce()
{
    QStringList parts;
    for (qsizetype i = 0; i < m_names.size(); ++i)
        parts << m_names.at(i) + u' ' + m_states.at(i);
    // Emptied before the window check, so that a dropped batch is not said later.
    m_names.clear();
    m_states.clear();
    if (parts.isEmpty() || !m_window->isActiveWindow())
        return;
    const QString text = parts.join(u", "_s);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(m_window, text);
    event.setPoliteness(QAccessible::AnnouncementPoliteness::Polite);
    QAccessible::updateAccessibility(&event);
#endif
    Q_EMIT announced(text);
}
