#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The simulated board (tervane-board-sim) run by a test: started with the
// given options, it ends with the test (SIGTERM when the test process dies)
// and, if it still runs when this goes, is stopped with SIGTERM and then
// SIGKILL. What it prints on stdout is read line by line.
class BoardProcess {
public:
    BoardProcess(const QString &program, const QStringList &arguments,
        QProcess::ProcessChannelMode channels = QProcess::SeparateChannels);
    ~BoardProcess();
    BoardProcess(const BoardProcess &) = delete;
    BoardProcess &operator=(const BoardProcess &) = delete;

    QProcess &process() { return m_process; }

    // The next whole line on stdout without its line end; a null string
    // when none comes within the time or the board ends first.
    QString readLine(int timeoutMs = 10000);

    // Sends the signal (the board vanishes on SIGUSR1, comes back on
    // SIGUSR2, ends on SIGTERM, SIGINT or SIGHUP); false when it was not
    // sent.
    bool signal(int number);
    // Sends the signal and waits for the board to end.
    bool signalAndWait(int number, int timeoutMs = 5000);

    // User plus system time the board has used so far, in clock ticks.
    long cpuTicks() const;

private:
    QProcess m_process;
};
