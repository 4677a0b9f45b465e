#pragma once

#include <QByteArray>
#include <QString>

#include <termios.h>

// Where QSerialPort keeps the lock file of a device opened by this path:
// the first of its lock folders that this machine has.
QString LockFilePathOf(const QString &device);

// The board's end of a raw pseudo-terminal pair. The panel opens path();
// the test writes the board's reports and reads what the panel sends. The
// fixture keeps a descriptor of the panel's end open too, so the board's end
// never reads end-of-file while the panel is not connected.
class PtyBoard {
public:
    PtyBoard();
    ~PtyBoard();
    PtyBoard(const PtyBoard &) = delete;
    PtyBoard &operator=(const PtyBoard &) = delete;

    bool isValid() const { return m_master >= 0; }
    QString path() const { return m_path; }

    // Writes every byte. While the pseudo-terminal is full, a call on the
    // application's thread lets the event loop turn so that the panel reads.
    void send(const QByteArray &bytes);
    // Everything the panel has sent, waiting up to the timeout for at least
    // `atLeast` bytes to arrive.
    QByteArray received(int atLeast = 0, int timeoutMs = 0);
    // Bytes sent that the panel's end has not read yet.
    int unreadByPanel() const;

    // The line settings of the panel's end as the device has them now.
    termios lineSettings() const;

    // Closes the board's end, as a pulled adapter would: the panel's end
    // then fails on every read.
    void vanish();

    // Hangs up the line, as the kernel does when a USB adapter is pulled:
    // every open descriptor of the panel's end then reads nothing and polls
    // as hung up. Needs CAP_SYS_ADMIN; false when refused.
    bool hangUp();

    // A descriptor of the panel's end of its own, for a second program that
    // reads the device too. The caller closes it.
    int duplicatePanelEnd() const;

    // The lock file that QSerialPort keeps while the device is open.
    QString lockFilePath() const;

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};
