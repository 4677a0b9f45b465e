#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace boardsim {

// One line of a board script: what to do and when, in milliseconds after
// time zero (the moment the far side first opens the device): send bytes,
// or make the device vanish or come back under the same link.
struct ScriptStep {
    enum class Action { Send, Vanish, Return };

    std::int64_t atMs = 0;
    Action action = Action::Send;
    std::vector<std::uint8_t> bytes;
    int line = 0;
};

// The outcome of reading a script: either all its steps in order, or the
// first bad line (counted from 1) and what is wrong with it.
struct ScriptParse {
    std::vector<ScriptStep> steps;
    int errorLine = 0;
    std::string error;

    bool ok() const { return error.empty(); }
};

// The script language, one step per line:
//   at MS send BYTES      send at MS after time zero
//   after MS send BYTES   send MS after the step before (or time zero)
//   at MS vanish          the device goes (a pulled adapter), and its link
//   at MS return          a new device comes, under the same link
// ("after MS" works for vanish and return too).
// BYTES are one or more of: a byte as two hex digits (2B), or quoted ASCII
// ("B", with \" and \\ as the only escapes). Blank lines and everything
// from a # outside quotes are ignored. Steps run in file order, so an "at"
// before the step above it is an error.
ScriptParse parseScript(std::string_view text);

} // namespace boardsim
