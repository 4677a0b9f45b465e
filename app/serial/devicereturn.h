#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class QFileSystemWatcher;

// Waits for a serial device that went away to be back, and tries to open it
// each time it may be. "The device" is the name that was opened, every
// symbolic link on the way from it, and the device it led to: the watch is
// on the folders that hold them (through inotify), or, for a folder that is
// gone too (/dev/serial/by-id goes with the last USB adapter), on the
// nearest folder above it that is there.
//
// Nothing polls. A change in a watched folder leads to one attempt once the
// event loop turns, when the name leads to a device that an opening may
// take. A device comes back in stages (the node, then its group and mode; a
// modem manager may hold a new adapter for a few seconds), so an attempt
// that fails while the name leads to a file is tried again on a timer, less
// and less often, until RetryWindowMs after the last change; then nothing
// runs until the next change. While the name leads nowhere, the file's
// arrival is the next change.
//
// A pseudo-terminal's number is taken again by whatever opens one next (a
// terminal window, another program), so a pseudo-terminal counts as back
// only when a link on the way to it was made after the device went (socat
// or the simulated board making their link again), never when the old path
// or an old link leads to a new one of the same number.
class DeviceReturn : public QObject {
    Q_OBJECT

public:
    // Opens the device again; true when it is open.
    using Attempt = std::function<bool()>;

    static constexpr int FirstRetryMs = 50;
    static constexpr int LongestRetryMs = 1000;
    static constexpr int RetryWindowMs = 10000;

    explicit DeviceReturn(QObject *owner = nullptr);
    ~DeviceReturn() override;

    // Starts waiting for the device that `name` led to `target` (empty when
    // it did not resolve); a wait already running ends.
    void waitFor(const QByteArray &name, const QByteArray &target, Attempt attempt);
    // Ends the wait; nothing is tried after this.
    void stop();
    bool isWaiting() const { return bool(m_attempt); }

    // The folders watched now.
    QStringList watchedFolders() const;

Q_SIGNALS:
    // An attempt opened the device; the wait has ended.
    void returned();

private:
    QStringList foldersOnTheWay() const;
    void watchTheWay();
    void onFolderChanged();
    void attempt();
    bool nameLeadsToAFile() const;
    bool mayBeTheDevice() const;

    QFileSystemWatcher *m_watcher;
    QTimer m_nextAttempt;
    QElapsedTimer m_sinceChange;
    // When the wait began, on the clock of the files' change times.
    qint64 m_sinceNs = 0;
    int m_retryMs = FirstRetryMs;
    QString m_name;
    QString m_target;
    Attempt m_attempt;
};
