#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <array>
#include <optional>

class BoardState;
class QWidget;
struct BoardEvent;

// Tells a screen reader what the board changed while the panel's window is
// active: "Relay 1 on", "Input 2 off". Changes that come within `windowMs`
// of the first are said together, in the order they came, once each (the
// latest state of an item that changed twice); the temperature, which
// changes all the time, is not said. On Qt 6.8 and later this is a polite
// announcement (QAccessibleAnnouncementEvent); Qt 6.4 has no such event,
// and `announced` is all there is. A batch that comes while the window is
// not active is dropped.
class BoardAnnouncer : public QObject {
    Q_OBJECT

public:
    BoardAnnouncer(BoardState *board, QWidget *window, int windowMs = 1000);

Q_SIGNALS:
    // The text of each announcement, when it is made.
    void announced(const QString &text);

private:
    void take(const BoardEvent &event);
    void announce();

    QWidget *m_window;
    QTimer m_batch;
    // Each item in the batch by its name ("Relay 1"), and its state.
    QStringList m_names;
    QStringList m_states;
    std::array<std::optional<bool>, 8> m_known;
};
