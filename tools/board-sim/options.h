#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace boardsim {

// Everything the command line can set. Intervals are in milliseconds, 0 means
// "never"; an interval left unset takes its default, which depends on whether
// a script is played.
struct Options {
    std::string linkPath;
    int replyDelayMs = 20;
    std::optional<int> tempIntervalMs;
    int tempStart = 22;
    std::optional<int> inputIntervalMs;
    std::optional<std::uint32_t> seed;
    bool quiet = false;
    std::string scriptPath;
    bool answerInScript = false;
    std::string recordPath;
    std::optional<int> exitAfterMs;
    int unreadableForMs = 0;
    bool help = false;

    bool scripted() const { return !scriptPath.empty(); }
    // Without a script the board answers, reports its temperature every second
    // and switches an input every three seconds; with one it does only what
    // the script and the explicit options ask.
    bool answers() const { return !scripted() || answerInScript; }
    int effectiveTempIntervalMs() const { return tempIntervalMs.value_or(scripted() ? 0 : 1000); }
    int effectiveInputIntervalMs() const { return inputIntervalMs.value_or(scripted() ? 0 : 3000); }
};

struct OptionsParse {
    Options options;
    std::string error;

    bool ok() const { return error.empty(); }
};

// Reads the arguments after the program name. Accepts "--name value" and
// "--name=value".
OptionsParse parseOptions(const std::vector<std::string> &arguments);

std::string helpText();

} // namespace boardsim
