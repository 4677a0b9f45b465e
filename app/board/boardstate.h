#pragma once

#include "app/board/boardclock.h"
#include "app/board/boardevent.h"

#include <QObject>

#include <array>
#include <optional>

namespace BoardProtocol {
struct Report;
}

// What the panel knows of the board: each relay and input on, off or not
// yet reported, the temperature or none, and the port: which one, and
// whether it is open, closed or its device gone. The tick writes it where it
// decodes a report; the window, the session bus, the history and the record
// read it. A port that closes keeps the last values: they are what the board
// last said, and `link()` tells that it says nothing now.
//
// `reported` is emitted for every report acted on (also one that repeats what
// is known) and every change of the port, stamped with the model's clock;
// `changed` once for each event that changed what the model holds.
class BoardState : public QObject {
    Q_OBJECT

public:
    enum class Link : quint8 { Closed, Open, Gone };

    static constexpr int RelayCount = 4;
    static constexpr int InputCount = 4;

    explicit BoardState(QObject *parent = nullptr, BoardClock clock = SystemBoardTime);

    // Relay or input 1..4; nullopt until the board reported it.
    std::optional<bool> relay(int number) const;
    std::optional<bool> input(int number) const;
    std::optional<int> temperature() const { return m_temperature; }
    // The Com port last connected (1..4), 0 before the first.
    short port() const { return m_port; }
    Link link() const { return m_link; }

    void report(const BoardProtocol::Report &report);
    void reportRelay(int number, bool on);
    void reportInput(int number, bool on);
    void reportTemperature(int value);

    void portConnected(short port);
    void portDisconnected();
    void portGone();
    void portReturned();

Q_SIGNALS:
    void reported(const BoardEvent &event);
    void changed();

private:
    void tell(BoardEvent::Kind kind, int number, int value, bool changedState);
    void setLink(BoardEvent::Kind kind, Link link);

    BoardClock m_clock;
    std::array<std::optional<bool>, RelayCount> m_relays;
    std::array<std::optional<bool>, InputCount> m_inputs;
    std::optional<int> m_temperature;
    short m_port = 0;
    Link m_link = Link::Closed;
};
