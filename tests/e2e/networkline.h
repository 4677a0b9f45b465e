#pragma once

#include "childprocess.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The board's line carried over TCP as for a board on another machine, with
// the tools users take for it and on the loopback address only: ser2net
// serving a device on 127.0.0.1, and socat making a local pseudo-terminal
// that leads to it.

// A TCP port on 127.0.0.1 that nothing uses now, as the kernel picks one.
quint16 freeLoopbackPort();
// Whether a socket listens on 127.0.0.1 at that port.
bool listensOnLoopback(quint16 port);
// Whether a connection to 127.0.0.1 at that port is established.
bool connectedToLoopback(quint16 port);

// ser2net in the foreground with a configuration of its own (no system
// one), serving the device raw at 9600n81 on 127.0.0.1 at a free port; it
// ends when this goes.
class Ser2netServer {
public:
    explicit Ser2netServer(const QString &device);
    ~Ser2netServer();
    Ser2netServer(const Ser2netServer &) = delete;
    Ser2netServer &operator=(const Ser2netServer &) = delete;

    // It runs and listens.
    bool isValid() const { return m_listening; }
    quint16 port() const { return m_port; }
    // What it printed, and how it ended if it did.
    QString log();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_output;
    quint16 m_port = 0;
    bool m_listening = false;
};

// socat making a pseudo-terminal behind a link and carrying its bytes to
// 127.0.0.1 at a port; it can be ended and started again, and ends when this
// goes.
class SocatLink {
public:
    SocatLink(const QString &link, quint16 port);
    ~SocatLink();
    SocatLink(const SocatLink &) = delete;
    SocatLink &operator=(const SocatLink &) = delete;

    // Starts socat and waits until the link leads to its terminal and the
    // connection stands.
    bool start();
    // Ends socat as a user's Ctrl+C or a logout does, and waits for it.
    void stop();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    QString link() const { return m_link; }
    // The terminal device the link leads to now; empty when there is none.
    QString target() const;

private:
    QString m_link;
    quint16 m_port;
    QProcess m_process;
};
