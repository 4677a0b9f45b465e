/*
 * Runs the simulator from the command line: it parses options, loads the script, opens the record
 * file, and then creates the device and hands control to Simulator::run, whose result is the exit
 * status. Input errors are found before a terminal or link exists. Bad usage and bad scripts exit
 * with 2, failures to write or to set up the device with 1.
 */
#include "boarddevice.h"
#include "options.h"
#include "script.h"
#include "simulator.h"
#include "stopsignals.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>

namespace {

constexpr const char *programName = "tervane-board-sim";
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

int usageError(const std::string &message)
{
    std::cerr << programName << ": " << message << "\nTry '" << programName << " --help'.\n";
    return exitUsage;
}

bool readAll(const std::string &path, std::string &text)
{
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        // Reaching the end of input does not set badbit, so an empty script still counts as read.
        return !std::cin.bad();
    }
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

} // namespace

int main(int argc, char **argv)
{
    using namespace boardsim;

    const OptionsParse parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.ok())
        return usageError(parsed.error);
    const Options &options = parsed.options;
    if (options.help) {
        std::cout << helpText();
        return 0;
    }

    std::vector<ScriptStep> script;
    if (options.scripted()) {
        std::string text;
        if (!readAll(options.scriptPath, text))
            return usageError(
                "cannot read the script " + options.scriptPath + ": " + std::strerror(errno));
        ScriptParse read = parseScript(text);
        if (!read.ok())
            return usageError("script " + options.scriptPath + " line "
                + std::to_string(read.errorLine) + ": " + read.error);
        script = std::move(read.steps);
    }

    std::unique_ptr<std::ofstream> record;
    if (!options.recordPath.empty()) {
        // Opening truncates an existing file. It comes after the script check, so a faulty script
        // leaves an earlier recording intact.
        record = std::make_unique<std::ofstream>(options.recordPath, std::ios::trunc);
        if (!*record) {
            std::cerr << programName << ": cannot write " << options.recordPath << ": "
                      << std::strerror(errno) << '\n';
            return exitFailure;
        }
    }

    try {
        // Locals are destroyed in reverse order, so signals outlives both the device and the
        // simulator.
        StopSignals signals;
        BoardDevice device(options.linkPath);
        // endl flushes, so a program reading this through a pipe gets the path before the run
        // begins.
        std::cout << device.terminal()->devicePath() << std::endl;

        // The simulator gets plain pointers for the log and the record, null when not wanted;
        // record is declared outside the try block and so outlives it.
        Simulator simulator(options, std::move(script), device, std::cout,
            options.quiet ? nullptr : &std::cerr, record.get());
        return simulator.run(signals);
    } catch (const std::exception &error) {
        // The device has been destroyed by the time this runs, so its link is handled before the
        // message appears.
        std::cerr << programName << ": " << error.what() << '\n';
        return exitFailure;
    }
}
