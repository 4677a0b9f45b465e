#pragma once

#include "boardmodel.h"
#include "options.h"
#include "script.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <optional>
#include <vector>

namespace boardsim {

class BoardDevice;
class StopSignals;

// The poll loop that plays the board on the master side of the terminal. It
// owns the timing (reply delays, report intervals, the script) and the queue
// of bytes the terminal has not taken yet, and decides what happens when the
// far side comes and goes: nothing is sent while nobody has the device open,
// and what was not read when it closes is thrown away. It never ends because
// of the far side, only on a stop signal or at --exit-after. SIGUSR1 and a
// script's "vanish" make the device vanish; SIGUSR2 and "return" bring a new
// one under the same link.
class Simulator {
public:
    using Clock = std::chrono::steady_clock;

    // log and record may be null. The device and the streams must outlive
    // the simulator.
    Simulator(const Options &options, std::vector<ScriptStep> script, BoardDevice &device,
        std::ostream &out, std::ostream *log, std::ostream *record);

    // Runs until a stop signal arrives or --exit-after passes; returns the
    // exit code.
    int run(StopSignals &signals);

private:
    void startTimeZero(Clock::time_point now);
    void runDue(Clock::time_point now);
    std::optional<Clock::time_point> nextDeadline() const;
    void onWatchEvents(Clock::time_point now);
    void readCommands(Clock::time_point now);
    void send(const std::vector<std::uint8_t> &bytes, Clock::time_point now);
    void writePending(Clock::time_point now);
    void logLine(Clock::time_point now, const std::string &text);
    void vanish(Clock::time_point now);
    void comeBack(Clock::time_point now);
    bool farSideOpen();
    int masterFd();

    struct Reply {
        Clock::time_point due;
        std::uint8_t byte;
    };

    const Options m_options;
    const std::vector<ScriptStep> m_script;
    BoardDevice &m_device;
    std::ostream &m_out;
    std::ostream *m_log;
    std::ostream *m_record;
    BoardModel m_board;

    Clock::time_point m_startUp;
    std::optional<Clock::time_point> m_timeZero;
    std::optional<Clock::time_point> m_exitAt;
    std::optional<Clock::time_point> m_nextTemperature;
    std::optional<Clock::time_point> m_nextInput;
    std::optional<Clock::time_point> m_masterRestUntil;
    std::optional<Clock::time_point> m_readableAt;
    std::deque<Reply> m_replies;
    size_t m_nextStep = 0;
    bool m_scriptSent = false;
    bool m_donePrinted = false;
    std::vector<std::uint8_t> m_pending;
};

} // namespace boardsim
