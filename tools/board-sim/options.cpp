/*
 * Turns the argument list into an Options value, or into the first error met. One loop splits off
 * an inline value, then matches the name and passes the target field to a small lambda for flags,
 * numbers or paths. The lambdas share the loop index and the error string, and a non-empty error
 * ends the parse. Callers must check ok() before using the options, which may be partly filled
 * after an error.
 */
#include "options.h"

#include <limits>

namespace boardsim {

namespace {

// Accepts plain decimal digits up to max and nothing else: no sign, space or suffix. Leading zeros
// are allowed, so "007" is 7. max must be at least 9, or max - digit below could wrap around.
std::optional<std::uint64_t> parseNumber(const std::string &text, std::uint64_t max)
{
    // The largest 64-bit value has 20 digits.
    if (text.empty() || text.size() > 20)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so value cannot overflow. With max 255 and value 25, digit 5
        // passes because 250 / 10 is 25, while digit 6 fails because 249 / 10 is 24.
        if (value > (max - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

// An option given twice keeps its last value, as each match simply assigns the field again.
OptionsParse parseOptions(const std::vector<std::string> &arguments)
{
    OptionsParse result;
    Options &options = result.options;
    // Times are stored as int, so this limit of 2147483647 lets the casts below keep the value.
    constexpr std::uint64_t maxMs = std::numeric_limits<std::int32_t>::max();

    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::optional<std::string> inlineValue;
        // Only names with two dashes are split, so "-h=1" stays whole and ends up as an unknown
        // option. The split is at the first '=': "--record=a=b" gives the value "a=b".
        if (name.rfind("--", 0) == 0) {
            const size_t equals = name.find('=');
            if (equals != std::string::npos) {
                inlineValue = name.substr(equals + 1);
                name.resize(equals);
            }
        }

        // An inline value is refused even when empty, so "--quiet=" is an error rather than a
        // silent yes.
        const auto flag = [&](bool &target) {
            if (inlineValue) {
                result.error = "option " + name + " takes no value";
                return;
            }
            target = true;
        };
        // Fetches the option's value, inline first, otherwise the next argument. That argument is
        // taken even if it starts with a dash: "--script -" works this way, and "--link --quiet"
        // makes a link named "--quiet". Call it at most once per option, since it may consume an
        // argument.
        const auto value = [&]() -> std::optional<std::string> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 >= arguments.size()) {
                result.error = "option " + name + " needs a value";
                return std::nullopt;
            }
            // Advancing i here keeps the loop from reading the value as an option of its own.
            return arguments[++i];
        };
        const auto number
            = [&](std::uint64_t max, const char *what) -> std::optional<std::uint64_t> {
            const std::optional<std::string> text = value();
            // value() has already set the error, so it is not overwritten.
            if (!text)
                return std::nullopt;
            const std::optional<std::uint64_t> parsed = parseNumber(*text, max);
            if (!parsed)
                result.error = "option " + name + ": '" + *text + "' is not " + what + " (0 to "
                    + std::to_string(max) + ")";
            return parsed;
        };
        // An empty path is refused because in Options it means that the path was not given;
        // "--script=" would otherwise quietly start the automatic board.
        const auto path = [&](std::string &target) {
            const std::optional<std::string> text = value();
            if (!text)
                return;
            if (text->empty())
                result.error = "option " + name + " needs a non-empty path";
            target = *text;
        };

        if (name == "-h" || name == "--help") {
            flag(options.help);
        } else if (name == "--quiet") {
            flag(options.quiet);
        } else if (name == "--answer") {
            flag(options.answerInScript);
        } else if (name == "--link") {
            path(options.linkPath);
        } else if (name == "--script") {
            path(options.scriptPath);
        } else if (name == "--record") {
            path(options.recordPath);
        } else if (name == "--reply-delay") {
            // The condition tests whether a number was parsed, not whether it is nonzero, so a
            // delay of 0 is stored.
            if (const auto ms = number(maxMs, "a time in ms"))
                options.replyDelayMs = static_cast<int>(*ms);
        } else if (name == "--temp-interval") {
            // An explicit 0 turns the reports off, whereas an unset field falls back to a default
            // that depends on whether there is a script. The same holds for the input interval.
            if (const auto ms = number(maxMs, "a time in ms"))
                options.tempIntervalMs = static_cast<int>(*ms);
        } else if (name == "--input-interval") {
            if (const auto ms = number(maxMs, "a time in ms"))
                options.inputIntervalMs = static_cast<int>(*ms);
        } else if (name == "--exit-after") {
            if (const auto ms = number(maxMs, "a time in ms"))
                options.exitAfterMs = static_cast<int>(*ms);
        } else if (name == "--unreadable-for") {
            if (const auto ms = number(maxMs, "a time in ms"))
                options.unreadableForMs = static_cast<int>(*ms);
        } else if (name == "--temp-start") {
            // The limit is 255 because a report carries the temperature in one byte.
            if (const auto degrees = number(255, "a temperature"))
                options.tempStart = static_cast<int>(*degrees);
        } else if (name == "--seed") {
            if (const auto seed = number(std::numeric_limits<std::uint32_t>::max(), "a seed"))
                options.seed = static_cast<std::uint32_t>(*seed);
        } else if (name.rfind("-", 0) == 0) {
            result.error = "unknown option " + name;
        } else {
            result.error = "unexpected argument '" + name + "'";
        }
        // Stops at the first error, so a later --help does not rescue a bad option before it.
        if (!result.error.empty())
            return result;
    }
    // Checked after the loop because --answer may come before --script.
    if (options.answerInScript && !options.scripted())
        result.error = "option --answer only makes sense with --script";
    return result;
}

// The defaults and ranges in this text are typed by hand. A change to the initial values in
// Options, the effective intervals or the drift limits of BoardModel has to be repeated here.
std::string helpText()
{
    // A raw string, so the backslashes in the script syntax print as they stand. A closing
    // parenthesis directly followed by a double quote would end it early.
    return R"(Usage: tervane-board-sim [OPTION]...
Plays a Tervane board on a pseudo-terminal, for the panel, its tests and demos.

The first line on stdout is the path of the terminal device (for example
/dev/pts/3); point the panel at it, e.g. TERVANE_COM1=/dev/pts/3. The line is
raw 9600 8N1. The simulator runs until SIGINT, SIGTERM or SIGHUP and then
exits 0, removing its --link.

SIGUSR1 makes the device vanish, as a pulled USB adapter does: the terminal
closes (the panel's end hangs up), the --link goes, and "vanished" is printed
on stdout. SIGUSR2 brings it back: a new terminal (a new path), the --link
made again to it, and "returned PATH" on stdout. Point the panel at the link
to see it come back by itself.

The board answers each relay command "1".."8" with the same character as its
relay report after --reply-delay and ignores every other byte. It sends a
temperature report ("+" and one raw byte) every --temp-interval, drifting by
at most 1 per report within 18..30, and every --input-interval switches a
random input (reports "A".."D": input 1..4 on, "E".."H": input 1..4 off).

Time zero is the moment another program first opens the device; the board
starts reporting then. While nobody has the device open, what the board sends
is dropped, as on a real line, and closing the device discards what was not
read, so a panel that reconnects sees no stale reports.

Options:
  --link PATH          also make a symbolic link PATH to the device; an old
                       symlink there is replaced, anything else is refused
  --reply-delay MS     delay before a relay report answers a command (20)
  --temp-interval MS   time between temperature reports, 0 = none
                       (1000; none with --script)
  --temp-start N       first temperature reported, 0..255 (22)
  --input-interval MS  time between input changes, 0 = none
                       (3000; none with --script)
  --seed N             seed for the random choices, so a run can be repeated
                       (0..4294967295; random when not given)
  --script FILE        play the script FILE (- = stdin) instead of the
                       automatic board: no answers, temperatures or input
                       changes unless asked for with --answer or the
                       interval options
  --answer             with --script, answer relay commands too
  --record FILE        write every byte that arrives as a line
                       "<ms since time zero> <hex byte>", e.g. "1042 33"
  --exit-after MS      end by itself MS after start-up, exit 0
  --unreadable-for MS  a device that returns is unreadable (mode 0) for MS
                       before it gets its mode, as a node is until udev has
                       set it (0: readable at once)
  --quiet              no log on stderr of what is sent and received
  -h, --help           show this text and exit

Script lines, one step each, run in order:
  at MS send BYTES     send at MS after time zero
  after MS send BYTES  send MS after the step above (or time zero)
  at MS vanish         the device vanishes, as on SIGUSR1
  at MS return         it comes back under the same link, as on SIGUSR2
BYTES are bytes as two hex digits and "quoted ASCII" (\" and \\ are the only
escapes), mixed freely. Blank lines and text from a # outside quotes are
ignored. Example:
  at 100 send 2B 19       # temperature 25
  at 250 send "B"         # input 2 on
  after 50 send 31 "+" 16
When the last step has been sent, "done" is printed on stdout.

Exit status: 0 after a stop signal or --exit-after; 1 when the device or
the link cannot be made or a file cannot be written; 2 for a bad option or
a bad script line.
)";
}

} // namespace boardsim
