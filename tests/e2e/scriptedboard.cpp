/*
 * Plays a script on a simulated board and reads back what reached it. The constructor writes the
 * script to a temporary directory, starts the program and takes the device from its output. After
 * that, received() parses the record file and scriptDone() searches the output.
 */
#include "scriptedboard.h"

#include "ptyboard.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

bool LockedBy(const QString &device, qint64 pid)
{
    // A first line that is not a number reads as 0, so the pid must be that of a started process.
    QFile file(LockFilePathOf(device));
    return file.open(QIODevice::ReadOnly) && file.readLine().trimmed().toLongLong() == pid;
}

ScriptedBoard::ScriptedBoard(
    const QString &program, const QByteArray &script, const QStringList &options)
{
    QFile file(m_dir.filePath(u"script"_s));
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        return;
    // Closing flushes the script, so the program finds it whole.
    file.close();
    m_board = std::make_unique<BoardProcess>(program,
        QStringList { u"--quiet"_s, u"--script"_s, file.fileName() } + options
            + QStringList { u"--record"_s, recordPath() },
        QProcess::ForwardedErrorChannel);
    // The first line on stdout is the device.
    m_device = m_board->readLine();
}

ScriptedBoard::~ScriptedBoard() = default;

QByteArray ScriptedBoard::received() const
{
    QFile file(recordPath());
    QByteArray bytes;
    if (!file.open(QIODevice::ReadOnly))
        return bytes;
    // Each line is "<ms since time zero> <hex byte>".
    for (const QByteArray &line : file.readAll().split('\n')) {
        // "12 4F" gives two fields and the byte 0x4F; the empty piece after the last newline gives
        // one and is skipped.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 2)
            bytes += QByteArray::fromHex(fields.at(1));
    }
    return bytes;
}

bool ScriptedBoard::scriptDone()
{
    if (!m_board)
        return false;
    m_board->process().waitForReadyRead(1);
    // Output is kept between calls, since "done" may arrive in pieces and later calls must still
    // find it.
    m_output += m_board->process().readAllStandardOutput();
    return m_output.contains("done\n");
}
