/*
 * Keeps relay, input and temperature state and turns it into protocol bytes, while two free
 * functions turn such bytes back into log text. Temperature steps and input choices draw from one
 * generator, so a seed repeats a run only if the calls come in the same order.
 */
#include "boardmodel.h"

#include <algorithm>

namespace boardsim {

BoardModel::BoardModel(std::uint32_t seed, int startTemperature)
    : m_random(seed)
    , m_temperature(std::clamp(startTemperature, 0, 255))
{
}

std::optional<std::uint8_t> BoardModel::answer(std::uint8_t command)
{
    if (command < '1' || command > '8')
        return std::nullopt;
    // '7' gives 6 % 4 = 2, the third relay, and being above '4' it switches that relay off.
    const int index = (command - '1') % 4;
    m_relays.at(static_cast<size_t>(index)) = command <= '4';
    return command;
}

std::array<std::uint8_t, 2> BoardModel::temperatureReport()
{
    // Built before the step, so the first report carries the start temperature.
    const std::array<std::uint8_t, 2> report { '+', static_cast<std::uint8_t>(m_temperature) };
    int step = std::uniform_int_distribution<int>(-1, 1)(m_random);
    // At or below the lower bound a step of -1 becomes 0; a start at 10 therefore only holds or
    // climbs until it passes 18.
    if (m_temperature <= minDriftTemperature)
        step = std::max(step, 0);
    if (m_temperature >= maxDriftTemperature)
        step = std::min(step, 0);
    m_temperature += step;
    return report;
}

std::uint8_t BoardModel::toggleRandomInput()
{
    const int index = std::uniform_int_distribution<int>(0, 3)(m_random);
    bool &input = m_inputs.at(static_cast<size_t>(index));
    input = !input;
    // For index 1 this gives 'B' when the input went on and 'F' when it went off.
    return static_cast<std::uint8_t>((input ? 'A' : 'E') + index);
}

std::string describeCommand(std::uint8_t byte)
{
    if (byte < '1' || byte > '8')
        return "not a command";
    const int relay = (byte - '1') % 4 + 1;
    return "relay " + std::to_string(relay) + (byte <= '4' ? " on" : " off");
}

std::string describeReport(const std::vector<std::uint8_t> &bytes)
{
    if (bytes.size() == 2 && bytes[0] == '+')
        return "temperature " + std::to_string(bytes[1]);
    if (bytes.size() != 1)
        return "unknown";
    const std::uint8_t byte = bytes[0];
    if (byte >= '1' && byte <= '8')
        return describeCommand(byte);
    if (byte >= 'A' && byte <= 'H') {
        const int input = (byte - 'A') % 4 + 1;
        return "input " + std::to_string(input) + (byte <= 'D' ? " on" : " off");
    }
    return "unknown";
}

} // namespace boardsim
