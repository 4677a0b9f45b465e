/*
 * Polls for message boxes on a timer, which keeps firing inside the event loop that a modal box
 * runs. Each poll counts the visible boxes, then records, ages and in the end dismisses the active
 * modal one.
 */
#include "messageboxwatcher.h"

#include <QApplication>
#include <QPushButton>

MessageBoxWatcher::MessageBoxWatcher(int dismissAfterMs, int pollMs)
    : m_dismissAfterMs(dismissAfterMs)
{
    m_timer.setInterval(pollMs);
    connect(&m_timer, &QTimer::timeout, this, &MessageBoxWatcher::poll);
    m_timer.start();
}

QStringList MessageBoxWatcher::texts() const
{
    QStringList result;
    for (const Box &box : m_boxes)
        result << box.text;
    return result;
}

void MessageBoxWatcher::poll()
{
    const QList<QMessageBox *> open = [] {
        QList<QMessageBox *> boxes;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                boxes << box;
        }
        return boxes;
    }();
    m_openNow = int(open.size());
    m_mostOpen = qMax(m_mostOpen, m_openNow);
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box) {
        // A box that went without us may be followed by another one at the
        // same address.
        m_current = nullptr;
        return;
    }
    if (box != m_current) {
        m_current = box;
        m_ticksOpen = 0;
        m_boxes.append({ box->windowTitle(), box->text(), box->icon() });
        if (whileShown)
            whileShown(m_boxes.back());
    }
    // The poll that finds the box counts as the first tick. With 100 ms to wait and a poll every
    // 30 ms, the fourth tick (120) dismisses it; with 0 the first one does.
    if (++m_ticksOpen * m_timer.interval() < m_dismissAfterMs)
        return;
    // Forgotten before the click, so a following box at the same address is recorded as new.
    m_current = nullptr;
    if (beforeDismiss)
        beforeDismiss(m_boxes.back());
    if (QAbstractButton *ok = box->button(QMessageBox::Ok))
        ok->click();
    else
        box->reject();
}
