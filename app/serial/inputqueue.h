#pragma once

#include <QByteArray>

// The bytes read from a device and not yet taken, oldest first: at most
// Limit of them. What arrives while the queue is full is dropped, newest
// first, so the bytes kept are never cut or moved and are taken in the same
// frames as without the limit. The first drop after clear() is told once.
class InputQueue {
public:
    // 256 KiB: over five minutes of a board that sends at the full 9600-baud
    // line rate (960 bytes a second) to a panel that reads 200 a second.
    static constexpr qsizetype Limit = 256 * 1024;

    qsizetype size() const { return m_bytes.size() - m_start; }
    bool isEmpty() const { return size() == 0; }

    // Keeps as much of `arrived` as fits. True when bytes were dropped for
    // the first time since clear().
    bool append(const QByteArray &arrived);
    // How many bytes the last append() dropped.
    qsizetype lastDropped() const { return m_lastDropped; }

    // Removes and returns the oldest `count` bytes, or all there are when
    // fewer wait.
    QByteArray take(qsizetype count);

    // Empties the queue and forgets an earlier drop.
    void clear();

private:
    // The waiting bytes are m_bytes from m_start on: taking only moves
    // m_start, and the taken head is cut off now and then as bytes arrive.
    QByteArray m_bytes;
    qsizetype m_start = 0;
    bool m_dropped = false;
    qsizetype m_lastDropped = 0;
};
