#pragma once

#include <QMetaType>
#include <QtGlobal>

// A moment as the panel saw it. `steadyMs` comes from a clock that never
// steps and goes on counting through a suspend (CLOCK_BOOTTIME): it orders
// what happened and measures how long it lasted. `wallMs` is the wall clock
// at the same moment (milliseconds since the epoch, UTC): it says when that
// was for the user, and may jump when the clock is set.
struct BoardTime {
    qint64 steadyMs = 0;
    qint64 wallMs = 0;

    friend bool operator==(const BoardTime &a, const BoardTime &b)
    {
        return a.steadyMs == b.steadyMs && a.wallMs == b.wallMs;
    }
};

// One thing the panel learnt of the board: a report it acted on, or what
// became of the port.
struct BoardEvent {
    enum class Kind : quint8 {
        Relay, // number: relay 1..4; value: 1 on, 0 off
        Input, // number: input 1..4; value: 1 on, 0 off
        Temperature, // value: the byte the board sent, 0..255
        Connected, // number: Com 1..4, opened by Connect
        Disconnected, // number: Com 1..4, closed by Disconnect
        Gone, // number: Com 1..4, its device vanished while open
        Returned, // number: Com 1..4, its device back and open again
    };

    Kind kind = Kind::Temperature;
    quint8 number = 0;
    qint16 value = 0;
    BoardTime time;

    bool isReport() const
    {
        return kind == Kind::Relay || kind == Kind::Input || kind == Kind::Temperature;
    }

    friend bool operator==(const BoardEvent &a, const BoardEvent &b)
    {
        return a.kind == b.kind && a.number == b.number && a.value == b.value && a.time == b.time;
    }
};

Q_DECLARE_METATYPE(BoardEvent)
