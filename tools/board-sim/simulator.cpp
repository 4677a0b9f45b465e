/*
 * Plays the board from a single loop around poll. Each pass of run carries out what is due, works
 * out the next deadline, sleeps until then or until a descriptor is ready, and then handles
 * signals, watch events, commands and room to write, in that order. Commands become delayed
 * entries in m_replies; these, the periodic reports and the script's bytes all go through send
 * into m_pending, which writePending drains into the master. Vanish and return can change the
 * terminal between passes, so it is asked for afresh from the device.
 */
#include "simulator.h"

#include "boarddevice.h"
#include "pseudoterminal.h"
#include "stopsignals.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <random>
#include <system_error>

namespace boardsim {

namespace {

using namespace std::chrono_literals;

// A board's UART has no memory to speak of; more than this waiting for the
// terminal means nobody is reading, and further reports are lost.
constexpr size_t maxPendingBytes = 4096;

// How long to leave the master alone after a hang-up or read error, so a
// failure that repeats cannot make the loop spin.
constexpr auto masterRest = 100ms;

// Formats bytes as upper-case hex pairs with single spaces between them, so 43 and 10 become "2B
// 0A".
std::string hexBytes(const std::vector<std::uint8_t> &bytes)
{
    std::string text;
    char digits[4];
    for (const std::uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        if (!text.empty())
            text += ' ';
        text += digits;
    }
    return text;
}

std::int64_t millisecondsBetween(Simulator::Clock::time_point from, Simulator::Clock::time_point to)
{
    // duration_cast cuts off fractions, so 1.9 ms counts as 1.
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

std::string signalName(int number)
{
    switch (number) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    case SIGUSR1:
        return "SIGUSR1";
    case SIGUSR2:
        return "SIGUSR2";
    default:
        return "signal " + std::to_string(number);
    }
}

// A seed in the options wins; without one, a new seed is drawn from random_device.
std::uint32_t seedFrom(const Options &options)
{
    if (options.seed)
        return *options.seed;
    std::random_device device;
    return device();
}

} // namespace

Simulator::Simulator(const Options &options, std::vector<ScriptStep> script, BoardDevice &device,
    std::ostream &out, std::ostream *log, std::ostream *record)
    : m_options(options)
    , m_script(std::move(script))
    , m_device(device)
    , m_out(out)
    , m_log(log)
    , m_record(record)
    , m_board(seedFrom(options), options.tempStart)
{
}

// Returns 0 both at the exit time and on a stop signal, and throws when poll fails for a reason
// other than an interruption.
int Simulator::run(StopSignals &signals)
{
    m_startUp = Clock::now();
    if (m_options.exitAfterMs)
        m_exitAt = m_startUp + std::chrono::milliseconds(*m_options.exitAfterMs);
    // Without an inotify watch the far side counts as open at once, so time zero is the start of
    // the run. Otherwise onWatchEvents sets it at the first open.
    if (farSideOpen())
        startTimeZero(m_startUp);

    for (;;) {
        Clock::time_point now = Clock::now();
        if (m_exitAt && now >= *m_exitAt) {
            logLine(now, "exit time reached");
            return 0;
        }
        if (m_masterRestUntil && now >= *m_masterRestUntil)
            m_masterRestUntil.reset();
        if (m_readableAt && now >= *m_readableAt) {
            m_readableAt.reset();
            if (m_device.makeReadable())
                logLine(now, "the device is readable now");
        }
        // Due work goes before the timeout is computed, so that poll waits for what is still
        // ahead.
        runDue(now);

        int timeoutMs = -1;
        if (const auto deadline = nextDeadline()) {
            // Rounding up matters: with 0.3 ms left, rounding down would give a timeout of 0 and
            // the loop would spin until the deadline. The clamp turns a passed deadline into 0 and
            // keeps the value within an int; waking after 60000 ms with nothing due just starts
            // another pass.
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count();
            timeoutMs = static_cast<int>(std::clamp<std::int64_t>(wait, 0, 60000));
        }

        pollfd fds[3] {};
        fds[0] = { signals.fd(), POLLIN, 0 };
        PseudoTerminal *terminal = m_device.terminal();
        // poll skips negative descriptors, which is how a resting master or an absent terminal is
        // left out. POLLOUT is asked for only while bytes wait, because a writable master would
        // otherwise wake the loop at once on every pass.
        fds[1] = { m_masterRestUntil || !terminal ? -1 : terminal->masterFd(),
            static_cast<short>(POLLIN | (m_pending.empty() ? 0 : POLLOUT)), 0 };
        fds[2] = { terminal ? terminal->watchFd() : -1, POLLIN, 0 };
        if (::poll(fds, 3, timeoutMs) < 0) {
            // A caught signal has put its byte in the pipe, so the next poll reports it as
            // readable.
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        // poll may have slept for long, so events are stamped with a fresh time.
        now = Clock::now();

        if (fds[0].revents & POLLIN) {
            while (const int number = signals.takeSignal()) {
                if (number == SIGUSR1) {
                    vanish(now);
                } else if (number == SIGUSR2) {
                    comeBack(now);
                } else {
                    logLine(now, "stopped by " + signalName(number));
                    return 0;
                }
            }
            // The descriptors polled belonged to a device that may be gone.
            continue;
        }
        // Goes before readCommands, so that when an open and its first bytes arrive together, time
        // zero is set before the bytes are recorded.
        if (fds[2].revents & POLLIN)
            onWatchEvents(now);
        if (fds[1].revents & POLLIN)
            readCommands(now);
        if (fds[1].revents & POLLOUT)
            writePending(now);
        // While there is still input the master is not rested; readCommands sets the rest itself
        // if the read fails.
        if ((fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) && !(fds[1].revents & POLLIN))
            m_masterRestUntil = now + masterRest;
    }
}

// Starts the clocks that depend on the far side. The first report of each kind comes one full
// interval later, and an interval of 0 or less leaves that report off.
void Simulator::startTimeZero(Clock::time_point now)
{
    m_timeZero = now;
    if (const int interval = m_options.effectiveTempIntervalMs(); interval > 0)
        m_nextTemperature = now + std::chrono::milliseconds(interval);
    if (const int interval = m_options.effectiveInputIntervalMs(); interval > 0)
        m_nextInput = now + std::chrono::milliseconds(interval);
    // An empty script has no last step to set this flag in runDue, so it counts as sent from the
    // start.
    m_scriptSent = m_options.scripted() && m_script.empty();
}

// Carries out everything whose time has come: replies first, then the periodic reports, then
// script steps. Work that send drops still counts as done and is not tried again.
void Simulator::runDue(Clock::time_point now)
{
    // The reply delay is the same for all entries and the clock never runs backwards, so the queue
    // is sorted by due time and checking its front is enough. nextDeadline relies on this too.
    while (!m_replies.empty() && m_replies.front().due <= now) {
        send({ m_replies.front().byte }, now);
        m_replies.pop_front();
    }
    // The next time is counted from the old deadline, not from now, so small delays do not add up.
    // With an interval of 1000, a report due at 5000 but sent at 5003 is followed by one at 6000;
    // if it is sent only at 7500, the next is at 8500.
    if (m_nextTemperature && *m_nextTemperature <= now) {
        const auto report = m_board.temperatureReport();
        send({ report.begin(), report.end() }, now);
        *m_nextTemperature += std::chrono::milliseconds(m_options.effectiveTempIntervalMs());
        // After a stall (a suspended process) resume the rhythm instead of catching up.
        if (*m_nextTemperature <= now)
            m_nextTemperature
                = now + std::chrono::milliseconds(m_options.effectiveTempIntervalMs());
    }
    // Keeps the same rhythm as the temperature. The board's input is toggled before send looks at
    // the far side, so it changes even when the report is dropped.
    if (m_nextInput && *m_nextInput <= now) {
        send({ m_board.toggleRandomInput() }, now);
        *m_nextInput += std::chrono::milliseconds(m_options.effectiveInputIntervalMs());
        if (*m_nextInput <= now)
            m_nextInput = now + std::chrono::milliseconds(m_options.effectiveInputIntervalMs());
    }
    if (m_timeZero) {
        // Several steps can fall due in one pass: at 130 ms, steps at 100, 100 and 120 all run
        // now, in file order.
        while (m_nextStep < m_script.size()
            && *m_timeZero + std::chrono::milliseconds(m_script[m_nextStep].atMs) <= now) {
            const ScriptStep &step = m_script[m_nextStep];
            if (step.action == ScriptStep::Action::Vanish)
                vanish(now);
            else if (step.action == ScriptStep::Action::Return)
                comeBack(now);
            else
                send(step.bytes, now);
            if (++m_nextStep == m_script.size())
                m_scriptSent = true;
        }
    }
    // "done" means the terminal holds every scripted byte, so a reader that
    // sees it can read them all without waiting.
    if (m_scriptSent && !m_donePrinted && m_pending.empty()) {
        m_out << "done" << std::endl;
        m_donePrinted = true;
        logLine(now, "script done");
    }
}

// Finds the earliest moment at which run has something to do. With nothing scheduled it returns no
// value, and poll then waits for a descriptor alone. A new timed action must be added here, or the
// loop may sleep past it.
std::optional<Simulator::Clock::time_point> Simulator::nextDeadline() const
{
    std::optional<Clock::time_point> next;
    const auto consider = [&next](std::optional<Clock::time_point> candidate) {
        if (candidate && (!next || *candidate < *next))
            next = candidate;
    };
    if (!m_replies.empty())
        consider(m_replies.front().due);
    consider(m_nextTemperature);
    consider(m_nextInput);
    consider(m_exitAt);
    consider(m_masterRestUntil);
    consider(m_readableAt);
    // Script times are relative to time zero, so steps have no deadline until it is set.
    if (m_timeZero && m_nextStep < m_script.size())
        consider(*m_timeZero + std::chrono::milliseconds(m_script[m_nextStep].atMs));
    return next;
}

void Simulator::onWatchEvents(Clock::time_point now)
{
    PseudoTerminal *terminal = m_device.terminal();
    if (!terminal)
        return;
    // Comparing the state before and after the whole batch means that a second opener, or one of
    // two leaving, changes nothing here.
    const bool wasOpen = terminal->farSideOpen();
    terminal->readWatchEvents();
    const bool isOpen = terminal->farSideOpen();
    if (!wasOpen && isOpen) {
        logLine(now, "device opened");
        // Time zero is set once; a later reopening does not restart the script or the report
        // timers.
        if (!m_timeZero)
            startTimeZero(now);
    } else if (wasOpen && !isOpen) {
        logLine(now, "device closed; discarding what was not read");
        m_pending.clear();
        m_replies.clear();
        terminal->discardUnread();
    }
}

void Simulator::readCommands(Clock::time_point now)
{
    std::uint8_t buffer[256];
    // Takes at most 256 bytes a call. poll reports the master as readable again if more are
    // waiting.
    const ssize_t got = ::read(masterFd(), buffer, sizeof buffer);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (got <= 0) {
        logLine(now,
            std::string("reading the terminal failed: ")
                + (got < 0 ? std::strerror(errno) : "end of file"));
        m_masterRestUntil = now + masterRest;
        return;
    }
    // The record counts from time zero, unlike the log, which counts from start-up. Bytes that
    // come before time zero are recorded at 0.
    const std::int64_t sinceZero = m_timeZero ? millisecondsBetween(*m_timeZero, now) : 0;
    for (ssize_t i = 0; i < got; ++i) {
        const std::uint8_t byte = buffer[i];
        if (m_record)
            *m_record << sinceZero << ' ' << hexBytes({ byte }) << std::endl;
        logLine(now, "received " + hexBytes({ byte }) + " (" + describeCommand(byte) + ")");
        if (!m_options.answers())
            continue;
        // Bytes read together share one due time and keep their order in the queue. A command
        // without a reply adds nothing.
        if (const auto reply = m_board.answer(byte))
            m_replies.push_back(
                { now + std::chrono::milliseconds(m_options.replyDelayMs), *reply });
    }
}

// Queues a report whole or drops it whole, so the reader never gets part of one because the queue
// was full. With 4090 bytes waiting, 6 more fit and 7 are dropped.
void Simulator::send(const std::vector<std::uint8_t> &bytes, Clock::time_point now)
{
    const std::string what = hexBytes(bytes) + " (" + describeReport(bytes) + ")";
    if (!farSideOpen()) {
        logLine(now, "dropped " + what + ": the device is not open");
        return;
    }
    if (m_pending.size() + bytes.size() > maxPendingBytes) {
        logLine(now, "dropped " + what + ": nobody reads the device");
        return;
    }
    m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
    logLine(now, "sent " + what);
    writePending(now);
}

// Writes as much as the terminal takes. On EAGAIN the rest stays in m_pending, and run calls this
// again when poll reports POLLOUT.
void Simulator::writePending(Clock::time_point now)
{
    while (!m_pending.empty()) {
        const ssize_t written = ::write(masterFd(), m_pending.data(), m_pending.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN)
                return;
            logLine(now, std::string("writing the terminal failed: ") + std::strerror(errno));
            m_pending.clear();
            return;
        }
        // A write can be partial, so only the bytes taken are removed.
        m_pending.erase(m_pending.begin(), m_pending.begin() + written);
    }
}

bool Simulator::farSideOpen()
{
    PseudoTerminal *terminal = m_device.terminal();
    return terminal && terminal->farSideOpen();
}

int Simulator::masterFd()
{
    PseudoTerminal *terminal = m_device.terminal();
    return terminal ? terminal->masterFd() : -1;
}

// Leaves time zero, the report timers and the script position alone, so a scripted "return" still
// falls due.
void Simulator::vanish(Clock::time_point now)
{
    if (!m_device.vanish()) {
        logLine(now, "vanish: the device has vanished already");
        return;
    }
    // What was on its way goes with the device, as with a pulled adapter.
    m_pending.clear();
    m_replies.clear();
    // The rest and the readable time belonged to the old device and must not carry over to a new
    // one.
    m_masterRestUntil.reset();
    m_readableAt.reset();
    logLine(now, "the device vanished");
    m_out << "vanished" << std::endl;
}

// Brings in a new device, at first unreadable if the options ask for it; run then calls
// makeReadable once m_readableAt has passed.
void Simulator::comeBack(Clock::time_point now)
{
    const int unreadableMs = m_options.unreadableForMs;
    if (!m_device.comeBack(unreadableMs > 0)) {
        logLine(now, "return: the device is there already");
        return;
    }
    if (unreadableMs > 0)
        m_readableAt = now + std::chrono::milliseconds(unreadableMs);
    const std::string &path = m_device.terminal()->devicePath();
    logLine(now, "the device is back as " + path);
    // endl flushes, so a program reading this output through a pipe sees the line at once.
    m_out << "returned " << path << std::endl;
}

void Simulator::logLine(Clock::time_point now, const std::string &text)
{
    if (!m_log)
        return;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%8lld ms  ",
        static_cast<long long>(millisecondsBetween(m_startUp, now)));
    *m_log << stamp << text << std::endl;
}

} // namespace boardsim
