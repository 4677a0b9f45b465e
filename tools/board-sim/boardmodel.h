#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace boardsim {

// The board's side of the line protocol, without any I/O or timing: what it
// answers to a command, the temperature it reports next and which input it
// switches next. Commands "1".."4" switch relay 1..4 on and "5".."8" off; the
// board confirms each with the same character as its relay report. Input n
// (1..4) reports "A"+n-1 when it goes on and "E"+n-1 when it goes off. A
// temperature report is "+" and one raw byte. All random choices come from
// the seed, so a run can be repeated.
class BoardModel {
public:
    static constexpr int minDriftTemperature = 18;
    static constexpr int maxDriftTemperature = 30;

    explicit BoardModel(std::uint32_t seed, int startTemperature = 22);

    // The relay report that answers command, or nothing for a byte that is
    // not a relay command.
    std::optional<std::uint8_t> answer(std::uint8_t command);

    // "+" and the current temperature; the temperature then takes one random
    // step of -1, 0 or +1, kept within minDriftTemperature..maxDriftTemperature
    // (a start outside that range walks towards it).
    std::array<std::uint8_t, 2> temperatureReport();

    // Flips one input chosen at random and returns its report.
    std::uint8_t toggleRandomInput();

    bool relayOn(int relay) const { return m_relays.at(static_cast<size_t>(relay - 1)); }
    bool inputOn(int input) const { return m_inputs.at(static_cast<size_t>(input - 1)); }
    int temperature() const { return m_temperature; }

private:
    std::mt19937 m_random;
    int m_temperature;
    std::array<bool, 4> m_relays {};
    std::array<bool, 4> m_inputs {};
};

// What bytes the board sends or receives mean, for the log: "relay 3 on",
// "temperature 25", "input 2 off", or "not a command" / "unknown".
std::string describeReport(const std::vector<std::uint8_t> &bytes);
std::string describeCommand(std::uint8_t byte);

} // namespace boardsim
