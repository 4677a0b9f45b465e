/*
 * Maps relay commands to single characters and received frames to reports, with plain functions
 * that keep no state between calls.
 */
#include "app/serial/boardprotocol.h"

namespace BoardProtocol {

char BoardCommand(int relay, bool on)
{
    Q_ASSERT(relay >= 1 && relay <= RelayCount);
    // Relay 2 gives 0x30 + 2 = 0x32 for on and 0x34 + 2 = 0x36 for off, the codes DecodeFrame
    // reads back as relay reports.
    return char((on ? 0x30 : 0x34) + relay);
}

std::optional<Report> DecodeFrame(const QByteArray &frame)
{
    if (frame.isEmpty())
        return std::nullopt;
    const auto code = static_cast<unsigned char>(frame.at(0));
    const int value = frame.size() > 1 ? static_cast<unsigned char>(frame.at(1)) : 0;

    if (code == TemperatureCode)
        return Report { Report::Kind::Temperature, value, false };
    if (code >= 0x31 && code <= 0x34)
        return Report { Report::Kind::Relay, code - 0x30, true };
    if (code >= 0x35 && code <= 0x38)
        return Report { Report::Kind::Relay, code - 0x34, false };
    if (code >= 0x41 && code <= 0x44)
        return Report { Report::Kind::Input, code - 0x40, true };
    if (code >= 0x45 && code <= 0x48)
        return Report { Report::Kind::Input, code - 0x44, false };
    return std::nullopt;
}

} // namespace BoardProtocol
