#pragma once

#include "boardprocess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Whether the device's lock file names that process (its first line is the
// process id). Pseudo-terminal numbers are reused across the machine, so a
// lock file left by some other program that died may lie there already.
bool LockedBy(const QString &device, qint64 pid);

// tervane-board-sim in script mode: plays the script once the device is
// opened, records every byte that arrives, and takes further options (such
// as --answer). It ends with the test.
class ScriptedBoard {
public:
    ScriptedBoard(
        const QString &program, const QByteArray &script, const QStringList &options = {});
    ~ScriptedBoard();
    ScriptedBoard(const ScriptedBoard &) = delete;
    ScriptedBoard &operator=(const ScriptedBoard &) = delete;

    // The device it plays on, from the first line it prints; empty when it
    // did not start.
    QString device() const { return m_device; }
    QString recordPath() const { return m_dir.filePath(QStringLiteral("record")); }

    // Every byte recorded so far, in order of arrival.
    QByteArray received() const;

    // True once the last step of the script has been sent (an empty script
    // is done as soon as something opens the device).
    bool scriptDone();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<BoardProcess> m_board;
    QString m_device;
    QByteArray m_output;
};
