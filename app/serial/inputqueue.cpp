/*
 * Holds unread bytes up to a fixed limit: append() discards what does not fit, take() consumes
 * from the front, and clear() rearms the one-time drop notice.
 */
#include "app/serial/inputqueue.h"

bool InputQueue::append(const QByteArray &arrived)
{
    if (m_start > 0 && m_start >= m_bytes.size() / 2) {
        m_bytes.remove(0, m_start);
        m_start = 0;
    }
    // With room for 10 bytes and 15 arriving, the first 10 are kept and 5 are counted as dropped.
    const qsizetype room = Limit - size();
    m_bytes.append(arrived.constData(), qMin(room, arrived.size()));
    m_lastDropped = qMax<qsizetype>(arrived.size() - room, 0);
    if (arrived.size() <= room || m_dropped)
        return false;
    m_dropped = true;
    return true;
}

QByteArray InputQueue::take(qsizetype count)
{
    const qsizetype taken = qMin(count, size());
    const QByteArray bytes = m_bytes.mid(m_start, taken);
    m_start += taken;
    if (m_start == m_bytes.size()) {
        m_bytes.clear();
        m_start = 0;
    }
    return bytes;
}

void InputQueue::clear()
{
    m_bytes.clear();
    m_start = 0;
    m_dropped = false;
    m_lastDropped = 0;
}
