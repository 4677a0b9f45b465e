#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>

// Dismisses every modal message box that comes up while it lives, after it
// has been shown for dismissAfterMs, and keeps what each one showed, so tests
// and the reliability cases can check the notices and error reports. It
// looks every pollMs; the reliability cases look rarely, so that it costs
// next to nothing in their CPU figures.
class MessageBoxWatcher : public QObject {
    Q_OBJECT

public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };

    explicit MessageBoxWatcher(int dismissAfterMs = 0, int pollMs = 2);

    const QVector<Box> &boxes() const { return m_boxes; }
    QStringList texts() const;
    int count() const { return int(m_boxes.size()); }
    int openCount() const { return m_openNow; }
    int mostOpenAtOnce() const { return m_mostOpen; }
    // A box is up that has not been dismissed yet.
    bool isOpen() const { return m_current != nullptr; }
    void setPollInterval(int ms) { m_timer.setInterval(ms); }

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
