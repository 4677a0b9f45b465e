#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>

// Dismisses every modal message box that comes up while it lives, and keeps
// what each one showed, so tests can check the notices and error reports.
class MessageBoxWatcher : public QObject
{
    Q_OBJECT

public:
    struct Box
    {
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };

    explicit MessageBoxWatcher(int dismissAfterMs = 0);

    const QVector<Box> &boxes() const { return m_boxes; }
    QStringList texts() const;
    int count() const { return int(m_boxes.size()); }
    int openCount() const { return m_openNow; }
    int mostOpenAtOnce() const { return m_mostOpen; }

    // Runs while a box is shown, before it is dismissed.
    std::function<void(const Box &)> whileShown;
    // Runs just before a box is dismissed.
    std::function<void(const Box &)> beforeDismiss;

private:
    void poll();

    QTimer m_timer;
    int m_dismissAfterMs;
    QVector<Box> m_boxes;
    QMessageBox *m_current = nullptr;
    int m_ticksOpen = 0;
    int m_openNow = 0;
    int m_mostOpen = 0;
};
