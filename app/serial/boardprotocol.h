#pragma once

#include <QByteArray>

#include <optional>

// The Tervane board's byte protocol. The panel sends one character per
// relay command and takes the board's reports one frame (one or two bytes)
// per poll; frames are not synchronised with the board's reports, so a frame
// may hold the tail of one report and the head of the next.
namespace BoardProtocol {

inline constexpr int RelayCount = 4;
inline constexpr int InputCount = 4;
inline constexpr int FrameLength = 2;
inline constexpr char TemperatureCode = '+';

// The one character that switches relay 1 to 4 on or off.
char BoardCommand(int relay, bool on);

struct Report {
    enum class Kind { Temperature, Relay, Input };

    Kind kind;
    int number; // relay or input 1..4, or the temperature 0..255
    bool on; // relays and inputs only

    friend bool operator==(const Report &a, const Report &b)
    {
        return a.kind == b.kind && a.number == b.number && a.on == b.on;
    }
};

// Decodes one frame, the bytes of one poll. Byte 2 only counts after the
// temperature code, and is read as an unsigned value; a frame with an
// unlisted first byte (or an empty one) reports nothing.
std::optional<Report> DecodeFrame(const QByteArray &frame);

} // namespace BoardProtocol
