/*
 * Holds the last known state of the board and turns each accepted report or port change into a
 * stamped event. Every path stores the new value first and then goes through `tell()`, so a
 * listener that reads the model during a signal finds it up to date. Values out of range are
 * dropped without an event.
 */
#include "app/board/boardstate.h"

#include "app/serial/boardprotocol.h"

BoardState::BoardState(QObject *parent, BoardClock clock)
    : QObject(parent)
    , m_clock(std::move(clock))
{
}

std::optional<bool> BoardState::relay(int number) const
{
    if (number < 1 || number > RelayCount)
        return std::nullopt;
    return m_relays[number - 1];
}

std::optional<bool> BoardState::input(int number) const
{
    if (number < 1 || number > InputCount)
        return std::nullopt;
    return m_inputs[number - 1];
}

void BoardState::report(const BoardProtocol::Report &report)
{
    using Kind = BoardProtocol::Report::Kind;
    switch (report.kind) {
    case Kind::Relay:
        reportRelay(report.number, report.on);
        break;
    case Kind::Input:
        reportInput(report.number, report.on);
        break;
    case Kind::Temperature:
        // A temperature report carries its reading in `number`.
        reportTemperature(report.number);
        break;
    }
}

void BoardState::reportRelay(int number, bool on)
{
    if (number < 1 || number > RelayCount)
        return;
    std::optional<bool> &known = m_relays[number - 1];
    // An unreported relay differs from both on and off, so a first report of "off" counts as a
    // change.
    const bool differs = known != on;
    known = on;
    tell(BoardEvent::Kind::Relay, number, on, differs);
}

void BoardState::reportInput(int number, bool on)
{
    if (number < 1 || number > InputCount)
        return;
    std::optional<bool> &known = m_inputs[number - 1];
    const bool differs = known != on;
    known = on;
    tell(BoardEvent::Kind::Input, number, on, differs);
}

void BoardState::reportTemperature(int value)
{
    if (value < 0 || value > 255)
        return;
    const bool differs = m_temperature != value;
    m_temperature = value;
    tell(BoardEvent::Kind::Temperature, 0, value, differs);
}

void BoardState::portConnected(short port)
{
    // Going from an open Com 2 to Com 3 leaves the link Open, so the port has to be compared too.
    const bool differs = m_port != port || m_link != Link::Open;
    m_port = port;
    m_link = Link::Open;
    tell(BoardEvent::Kind::Connected, port, 0, differs);
}

void BoardState::portDisconnected()
{
    // Disconnect with no port open closes nothing.
    if (m_link == Link::Closed)
        return;
    setLink(BoardEvent::Kind::Disconnected, Link::Closed);
}

void BoardState::portGone()
{
    // A device can vanish just from an open port; after Disconnect, or when already gone, this is
    // no news.
    if (m_link != Link::Open)
        return;
    setLink(BoardEvent::Kind::Gone, Link::Gone);
}

void BoardState::portReturned()
{
    setLink(BoardEvent::Kind::Returned, Link::Open);
}

void BoardState::setLink(BoardEvent::Kind kind, Link link)
{
    const bool differs = m_link != link;
    m_link = link;
    tell(kind, m_port, 0, differs);
}

void BoardState::tell(BoardEvent::Kind kind, int number, int value, bool changedState)
{
    BoardEvent told;
    told.kind = kind;
    told.number = quint8(number);
    told.value = qint16(value);
    // The clock is read once per event, so all listeners get the same stamp. `reported` goes out
    // before `changed`.
    told.time = m_clock();
    Q_EMIT reported(told);
    if (changedState)
        Q_EMIT changed();
}
