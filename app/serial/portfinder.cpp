/*
 * Decides which device a port number opens and keeps what is needed to explain or store that
 * decision. assignment() tries the variable, then the file, then the numbering of the devices
 * present, and changes no state. prepare() remembers its answer with the file's path and problems;
 * advice(), origin() and connected() work from that answer, so it must come first. Notes gather in
 * m_notes until takeNotes() hands them out, and m_said keeps a text from being handed out twice.
 */
#include "app/serial/portfinder.h"

#include "app/serial/boardline.h"
#include "app/serial/portadvice.h"
#include "app/serial/portdevice.h"
#include "app/serial/portsconfig.h"
#include "app/serial/serialdevices.h"
#include "app/serial/serialfailures.h"

#include <QFile>
#include <QLoggingCategory>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// What the panel tells of Com numbering without a box: a line of ports.conf
// it skipped, a number it could not keep. Warnings shown unless a rule
// turns them off (QT_LOGGING_RULES="tervane.ports.warning=false").
Q_LOGGING_CATEGORY(lcPorts, "tervane.ports", QtWarningMsg)

std::array<QByteArray, 4> portVariables()
{
    // The value for port n sits at index n - 1, and an unset variable gives an empty one, as
    // NumberPorts expects.
    std::array<QByteArray, 4> values;
    for (int port = BoardLine::FirstPort; port <= BoardLine::LastPort; ++port)
        values.at(port - 1) = qgetenv(BoardLine::PortVariable(port).toLatin1().constData());
    return values;
}

// The device a name leads to, for telling that two names are one device.
QByteArray resolved(const QByteArray &name)
{
    // A name that leads to no file gives an empty target. The numbering compares targets only with
    // locations that are not empty, so such a name matches no device this way.
    return ResolveDevice(name).target;
}

PortAssignment numbered(int port, const PortsConfig &config, const QList<SerialDevice> &devices)
{
    // All four ports are numbered even when one is asked for, since an automatic number depends on
    // what the others take.
    return NumberPorts(portVariables(), config, devices, resolved).at(port - 1);
}

} // namespace

PortFinder::PortFinder()
    : m_source([] { return SerialDevicesHere(); })
{
}

PortFinder::~PortFinder() = default;

void PortFinder::setDeviceSource(DeviceSource source)
{
    // The function must not be empty, or the call in devices() throws std::bad_function_call.
    m_source = std::move(source);
}

QList<SerialDevice> PortFinder::devices() const
{
    return m_source();
}

PortAssignment PortFinder::assignment(int port) const
{
    const QByteArray variable = qgetenv(BoardLine::PortVariable(port).toLatin1().constData());
    // A variable that is set but empty counts as unset.
    if (!variable.isEmpty())
        return { port, PortAssignment::Variable, variable, 0 };
    const PortsConfig config = PortsConfig::read(PortsConfig::defaultPath());
    const PortsConfig::Entry entry = config.entry(port);
    if (!entry.device.isEmpty())
        return { port, PortAssignment::Configured, entry.device, entry.line };
    return numbered(port, config, devices());
}

PortAssignment PortFinder::prepare(int port)
{
    m_notes.clear();
    m_configPath = PortsConfig::defaultPath();
    m_assignment = assignment(port);
    // A variable settles the port without the file, so the file's problems have no bearing on this
    // opening.
    if (m_assignment.source != PortAssignment::Variable) {
        const QStringList problems = PortsConfig::read(m_configPath).problems();
        for (const QString &problem : problems)
            m_notes << m_configPath + u", "_s + problem;
    }
    return m_assignment;
}

QString PortFinder::advice() const
{
    const QList<SerialDevice> present = devices();
    const PortsConfig config = PortsConfig::read(m_configPath);
    const std::array<PortAssignment, 4> ports
        = NumberPorts(portVariables(), config, present, resolved);
    // The line to suggest names a device that no other port stands for.
    QString suggested;
    // Only other ports count as taking a device, so the one this port already has may be
    // suggested. When all are taken, `suggested` stays empty and SerialDevicesAdvice falls back to
    // the first device.
    for (const SerialDevice &device : present) {
        const QByteArray path = QFile::encodeName(device.path);
        const bool taken
            = std::any_of(ports.cbegin(), ports.cend(), [&](const PortAssignment &other) {
                  return other.port != m_assignment.port && other.device == path;
              });
        if (!taken) {
            suggested = device.path;
            break;
        }
    }
    return SerialFailures::PortOrigin(m_assignment, m_configPath) + u".\n"_s
        + SerialDevicesAdvice(m_assignment, present, m_configPath, suggested);
}

QString PortFinder::origin() const
{
    switch (m_assignment.source) {
    case PortAssignment::Variable:
        return BoardLine::PortVariable(m_assignment.port);
    case PortAssignment::Configured:
        return u"line "_s + QString::number(m_assignment.line) + u" of "_s + m_configPath;
    case PortAssignment::BuiltInUart:
    case PortAssignment::Automatic:
    case PortAssignment::Fallback:
        break;
    }
    return u"the devices present"_s;
}

QStringList PortFinder::takeNotes()
{
    QStringList notes;
    for (const QString &note : std::as_const(m_notes)) {
        if (!m_said.contains(note)) {
            m_said.insert(note);
            notes << note;
        }
    }
    m_notes.clear();
    return notes;
}

void PortFinder::connected()
{
    // An automatic number can shift with what else is plugged in; the stored line makes later
    // findings Configured instead. A failed store becomes a note and leaves the connection alone.
    if (m_assignment.source == PortAssignment::Automatic) {
        const QString problem
            = PortsConfig::store(m_configPath, m_assignment.port, m_assignment.device);
        if (!problem.isEmpty()) {
            m_notes << BoardLine::PortName(m_assignment.port) + u" could not be kept in "_s
                    + m_configPath + u": "_s + problem;
        }
    }
    const QStringList notes = takeNotes();
    // Without noquote(), QDebug would put quotes around the text and escape characters in it.
    for (const QString &note : notes)
        qCWarning(lcPorts).noquote() << note;
}
