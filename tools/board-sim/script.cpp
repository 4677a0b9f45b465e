/*
 * Turns the text of a board script into timed steps, stopping at the first bad line. parseScript
 * cuts the text into lines, tokenize splits each into words and quoted texts, and parseLine checks
 * the tokens and fills one ScriptStep. The helpers report errors as a message, with an empty
 * string for success, and parseScript adds the line number. The time of each step is carried to
 * the next line, which is what "after" counts from and what "at" may not precede.
 */
#include "script.h"

#include <cctype>
#include <limits>
#include <optional>

namespace boardsim {

namespace {

// Parsed times and step totals are both held to this limit, so adding two of them stays far inside
// 64 bits.
constexpr std::int64_t maxTimeMs = std::numeric_limits<std::int32_t>::max();

struct Token {
    std::string text;
    // Keeps quoted text apart from a bare word with the same letters: 2B is one byte, "2B" is two
    // characters.
    bool quoted = false;
};

// Splits a line into words and quoted texts, dropping a trailing comment.
// Returns an error message, or an empty string when the line is well formed.
std::string tokenize(std::string_view line, std::vector<Token> &tokens)
{
    size_t at = 0;
    while (at < line.size()) {
        const char c = line[at];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            Token token { {}, true };
            ++at;
            bool closed = false;
            while (at < line.size()) {
                const char q = line[at++];
                if (q == '"') {
                    closed = true;
                    break;
                }
                if (q == '\\') {
                    // A backslash at the end of the line leaves closed false, so it is reported as
                    // a missing closing quote.
                    if (at == line.size())
                        break;
                    const char escaped = line[at++];
                    if (escaped != '"' && escaped != '\\')
                        return std::string("unknown escape \\") + escaped
                            + " in quoted text (only \\\" and \\\\ are known)";
                    token.text += escaped;
                } else {
                    token.text += q;
                }
            }
            if (!closed)
                return "quoted text has no closing \"";
            if (token.text.empty())
                return "empty quoted text \"\" sends nothing";
            tokens.push_back(std::move(token));
        } else {
            Token token;
            // A quote or # also ends a word, so 2B"B" gives two tokens without a space between
            // them.
            while (at < line.size() && !std::isspace(static_cast<unsigned char>(line[at]))
                && line[at] != '"' && line[at] != '#')
                token.text += line[at++];
            tokens.push_back(std::move(token));
        }
    }
    return {};
}

std::optional<std::int64_t> parseTime(const std::string &text)
{
    // Ten digits are enough for 2147483647, and the length check keeps the sum below from
    // overflowing. Leading zeros count towards the ten.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > maxTimeMs)
        return std::nullopt;
    return value;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string quote(const std::string &text)
{
    return "'" + text + "'";
}

// Reads one non-blank line into step; previousMs is the time of the step
// before. Returns an error message, or an empty string on success.
std::string parseLine(const std::vector<Token> &tokens, std::int64_t previousMs, ScriptStep &step)
{
    // The caller must pass at least one token; parseScript skips blank lines before it gets here.
    const Token &keyword = tokens[0];
    const bool absolute = !keyword.quoted && keyword.text == "at";
    const bool relative = !keyword.quoted && keyword.text == "after";
    if (!absolute && !relative)
        return "expected 'at' or 'after', got " + quote(keyword.text);
    if (tokens.size() < 2)
        return "expected a time in ms after " + quote(keyword.text);
    const std::optional<std::int64_t> time
        = tokens[1].quoted ? std::nullopt : parseTime(tokens[1].text);
    if (!time)
        return quote(tokens[1].text) + " is not a time in ms (a whole number 0 to 2147483647)";
    if (tokens.size() < 3)
        return "expected 'send', 'vanish' or 'return' after the time";
    // Quoted text never counts as a verb. The const reference keeps the chosen string alive to the
    // end of the function.
    const std::string &verb = tokens[2].quoted ? std::string() : tokens[2].text;
    if (verb == "vanish" || verb == "return") {
        step.action = verb == "vanish" ? ScriptStep::Action::Vanish : ScriptStep::Action::Return;
        if (tokens.size() > 3)
            return "'" + verb + "' takes nothing after it, got " + quote(tokens[3].text);
    } else if (verb != "send") {
        return "expected 'send', 'vanish' or 'return' after the time, got " + quote(tokens[2].text);
    } else if (tokens.size() < 4) {
        return "'send' needs at least one byte";
    }

    // An "at" equal to the previous time is accepted, and such steps run in file order. With the
    // step before at 500, "after 250" gives 750.
    if (absolute) {
        if (*time < previousMs)
            return "at " + std::to_string(*time) + " comes before the step above it (at "
                + std::to_string(previousMs) + ")";
        step.atMs = *time;
    } else {
        step.atMs = previousMs + *time;
        if (step.atMs > maxTimeMs)
            return "the step falls after 2147483647 ms";
    }

    // Only "send" has tokens left here, because the other two verbs were refused above if anything
    // followed them.
    for (size_t i = 3; i < tokens.size(); ++i) {
        const Token &token = tokens[i];
        if (token.quoted) {
            for (const char c : token.text)
                step.bytes.push_back(static_cast<std::uint8_t>(c));
            continue;
        }
        if (token.text.size() != 2 || hexDigit(token.text[0]) < 0 || hexDigit(token.text[1]) < 0)
            return quote(token.text) + " is not a byte (two hex digits) or quoted text";
        // For 2B this is 2 * 16 + 11 = 43.
        step.bytes.push_back(
            static_cast<std::uint8_t>(hexDigit(token.text[0]) * 16 + hexDigit(token.text[1])));
    }
    return {};
}

} // namespace

ScriptParse parseScript(std::string_view text)
{
    ScriptParse result;
    // Starting from 0 makes an "after" on the first step count from time zero.
    std::int64_t previousMs = 0;
    int lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // When the last line has no newline, end is text.size(), so start moves past it and the
        // loop ends.
        start = end + 1;
        ++lineNumber;
        // Accepts files with CR LF line ends.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        std::vector<Token> tokens;
        std::string error = tokenize(line, tokens);
        ScriptStep step;
        step.line = lineNumber;
        if (error.empty() && !tokens.empty())
            error = parseLine(tokens, previousMs, step);
        if (!error.empty()) {
            // Drops the good steps read so far, so a failed parse never hands back half a script.
            result.steps.clear();
            result.errorLine = lineNumber;
            result.error = std::move(error);
            return result;
        }
        // Blank and comment lines add no step, but they have been counted, so later error lines
        // match the file.
        if (tokens.empty())
            continue;
        previousMs = step.atMs;
        result.steps.push_back(std::move(step));
    }
    return result;
}

} // namespace boardsim
