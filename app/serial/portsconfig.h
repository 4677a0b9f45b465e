#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

// The user's ports.conf: which device each of Com1 to Com4 stands for, as
// lines "Com2=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K5XYZ-if00-port0"
// under a group [Ports]. Lines that start with # or ; are comments; a value
// is everything after the "=", blanks at either end cut, and must be an
// absolute path. What the panel cannot use (an unknown group or key, a line
// that is no assignment, an empty or relative value, a second line for the
// same port) is left out and named in problems(); the first usable line for
// a port counts.
//
// The panel adds a line only to keep a number it gave a device; it writes
// the file whole and atomically, with every line that was there kept as it
// was.
class PortsConfig {
public:
    struct Entry {
        QByteArray device; // empty: the file does not name one
        int line = 0; // 1 for the first line of the file
    };

    // $XDG_CONFIG_HOME/tervane/ports.conf, or ~/.config/tervane/ports.conf
    // when that variable is unset, empty or not an absolute path.
    static QString defaultPath();

    static PortsConfig parse(const QByteArray &contents);
    // A file that does not exist is an empty one; one that cannot be read is
    // an empty one with that problem.
    static PortsConfig read(const QString &path);

    Entry entry(int port) const;
    // Each problem as a phrase without a full stop: "line 3: ...".
    const QStringList &problems() const { return m_problems; }

    // The contents with the line "Com<port>=<device>" added after the last
    // line of [Ports] (the group added at the end when there is none).
    static QByteArray withEntry(const QByteArray &contents, int port, const QByteArray &device);
    // Adds that line to the file, making its folder when needed. Returns what
    // went wrong, or an empty text when the file was written.
    static QString store(const QString &path, int port, const QByteArray &device);

private:
    std::array<Entry, 4> m_entries;
    QStringList m_problems;
};
