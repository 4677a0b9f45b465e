#pragma once

#include <QByteArray>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

// What the fuzz targets hold the panel to, written out from the board's
// protocol on its own rather than from the decoder: the frames that the
// polling takes, what one frame reports, and the display those reports leave.
namespace BoardModel {

// The polling reads two bytes per tick; the last frame of an odd count is
// the single byte left over.
inline std::vector<QByteArray> Frames(const QByteArray &bytes)
{
    std::vector<QByteArray> frames;
    for (qsizetype at = 0; at < bytes.size(); at += 2)
        frames.push_back(bytes.mid(at, 2));
    return frames;
}

struct Expected {
    enum What { Nothing, Temperature, Relay, Input };
    What what = Nothing;
    int number = 0;
    bool on = false;
};

// '+' reports the temperature in the next byte, read unsigned, or 0 when the
// frame ends after the '+'. '1' to '4' report relays 1 to 4 on and '5' to '8'
// the same relays off; 'A' to 'D' report inputs 1 to 4 on and 'E' to 'H' the
// same inputs off. No other first byte reports anything, whatever follows.
inline Expected Expect(const QByteArray &frame)
{
    static const char relaysOn[] = "1234";
    static const char relaysOff[] = "5678";
    static const char inputsOn[] = "ABCD";
    static const char inputsOff[] = "EFGH";
    Expected e;
    if (frame.isEmpty())
        return e;
    const char first = frame.at(0);
    if (first == '+') {
        e.what = Expected::Temperature;
        e.number = frame.size() >= 2 ? int(static_cast<unsigned char>(frame.at(1))) : 0;
        return e;
    }
    for (int i = 0; i < 4; ++i) {
        if (first == relaysOn[i] || first == relaysOff[i]) {
            e.what = Expected::Relay;
            e.number = i + 1;
            e.on = first == relaysOn[i];
        } else if (first == inputsOn[i] || first == inputsOff[i]) {
            e.what = Expected::Input;
            e.number = i + 1;
            e.on = first == inputsOn[i];
        }
    }
    return e;
}

// The part of the window that shows the board: the temperature (-1 while
// none has come), the four relays and the four inputs. A report overwrites
// its one item and leaves the rest alone.
struct Display {
    int temperature = -1;
    std::array<bool, 4> relays {};
    std::array<bool, 4> inputs {};

    void apply(const Expected &e)
    {
        switch (e.what) {
        case Expected::Nothing:
            break;
        case Expected::Temperature:
            temperature = e.number;
            break;
        case Expected::Relay:
            relays[size_t(e.number - 1)] = e.on;
            break;
        case Expected::Input:
            inputs[size_t(e.number - 1)] = e.on;
            break;
        }
    }

    friend bool operator==(const Display &a, const Display &b)
    {
        return a.temperature == b.temperature && a.relays == b.relays && a.inputs == b.inputs;
    }
    friend bool operator!=(const Display &a, const Display &b) { return !(a == b); }
};

// libFuzzer counts an abort as a crash and writes the input that caused it.
[[noreturn]] inline void Violation(const char *what, const QByteArray &input)
{
    std::fprintf(stderr, "fuzz invariant violated: %s\ninput (hex): %s\n", what,
        input.toHex(' ').constData());
    std::abort();
}

} // namespace BoardModel
