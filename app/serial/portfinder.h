#pragma once

#include "app/serial/portnumbering.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct SerialDevice;

// Finds the device of Com n on this computer at each Connect: the variables
// TERVANE_COM1 to TERVANE_COM4, ports.conf and the serial devices present,
// numbered by NumberPorts. One finding reads ports.conf at most once and
// lists the devices at most once, each only when a rule before it gives
// Com n nothing; the advice and the notes of an opening come from what its
// finding read. It keeps what one opening needs besides: the
// advice for a refusal, the problems of ports.conf (each said once: in the
// report of the Connect it affects, or on stderr when that Connect works),
// and the number to keep in ports.conf when a Connect through an automatic
// number has worked.
class PortFinder {
public:
    using DeviceSource = std::function<QList<SerialDevice>()>;

    PortFinder();
    ~PortFinder();

    // Where the devices present come from: SerialDevicesHere() unless told
    // otherwise (tests give them as data).
    void setDeviceSource(DeviceSource source);

    // Com n as it stands now.
    PortAssignment assignment(int port) const;

    // Com n for an opening: the same, remembered with what it read for what
    // follows.
    PortAssignment prepare(int port);
    // What the last prepare found, for an opening that takes that look
    // rather than a new one (TMSComm::openAsPrepared).
    const PortAssignment &prepared() const { return m_assignment; }
    // Why Com n is what it is, the devices present and what would make one
    // of them Com n, on two lines.
    QString advice() const;
    // Where its device name was given: "TERVANE_COM2", "line 3 of <file>",
    // "the devices present".
    QString origin() const;
    // The problems of the file not said yet, for the report of this opening.
    QStringList takeNotes();
    // The opening worked: an automatic number is kept in ports.conf, and
    // what is still to say goes to stderr.
    void connected();

private:
    class Reading;

    DeviceSource m_source;
    std::unique_ptr<Reading> m_reading;
    PortAssignment m_assignment;
    QStringList m_notes;
    QSet<QString> m_said;
};
