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
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// What the panel tells of Com numbering without a box: a line of ports.conf
// it skipped, a number it could not keep. Warnings shown unless a rule
// turns them off (QT_LOGGING_RULES="tervane.ports.warning=false").
Q_LOGGING_CATEGORY(lcPorts, "tervane.ports", QtWarningMsg)

QByteArray portVariable(int port)
{
    return qgetenv(BoardLine::PortVariable(port).toLatin1().constData());
}

std::array<QByteArray, 4> portVariables()
{
    std::array<QByteArray, 4> values;
    for (int port = BoardLine::FirstPort; port <= BoardLine::LastPort; ++port)
        values.at(port - 1) = portVariable(port);
    return values;
}

// The device a name leads to, for telling that two names are one device.
QByteArray resolved(const QByteArray &name)
{
    return ResolveDevice(name).target;
}

} // namespace

// What one finding of Com n read: ports.conf and the devices present, each
// read when first asked for and kept.
class PortFinder::Reading {
public:
    explicit Reading(const DeviceSource &source)
        : m_source(source)
        , m_configPath(PortsConfig::defaultPath())
    {
    }

    const QString &configPath() const { return m_configPath; }

    const PortsConfig &config()
    {
        if (!m_config)
            m_config = PortsConfig::read(m_configPath);
        return *m_config;
    }

    const QList<SerialDevice> &devices()
    {
        if (!m_devices)
            m_devices = m_source();
        return *m_devices;
    }

    std::array<PortAssignment, 4> numbered()
    {
        return NumberPorts(portVariables(), config(), devices(), resolved);
    }

    PortAssignment assignment(int port)
    {
        const PortAssignment given = GivenPort(
            port, portVariable(port), [this]() -> const PortsConfig & { return config(); });
        return given.device.isEmpty() ? numbered().at(port - 1) : given;
    }

private:
    const DeviceSource &m_source;
    QString m_configPath;
    std::optional<PortsConfig> m_config;
    std::optional<QList<SerialDevice>> m_devices;
};

PortFinder::PortFinder()
    : m_source([] { return SerialDevicesHere(); })
    , m_reading(std::make_unique<Reading>(m_source))
{
}

PortFinder::~PortFinder() = default;

void PortFinder::setDeviceSource(DeviceSource source)
{
    m_source = std::move(source);
}

PortAssignment PortFinder::assignment(int port) const
{
    return Reading(m_source).assignment(port);
}

PortAssignment PortFinder::prepare(int port)
{
    m_notes.clear();
    m_reading = std::make_unique<Reading>(m_source);
    m_assignment = m_reading->assignment(port);
    if (m_assignment.source != PortAssignment::Variable) {
        const QStringList problems = m_reading->config().problems();
        for (const QString &problem : problems)
            m_notes << m_reading->configPath() + u", "_s + problem;
    }
    return m_assignment;
}

QString PortFinder::advice() const
{
    const QList<SerialDevice> present = m_reading->devices();
    const std::array<PortAssignment, 4> ports = m_reading->numbered();
    // The line to suggest names a device that no other port stands for.
    QString suggested;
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
    const QString configPath = m_reading->configPath();
    return SerialFailures::PortOrigin(m_assignment, configPath) + u".\n"_s
        + SerialDevicesAdvice(m_assignment, present, configPath, suggested);
}

QString PortFinder::origin() const
{
    switch (m_assignment.source) {
    case PortAssignment::Variable:
        return BoardLine::PortVariable(m_assignment.port);
    case PortAssignment::Configured:
        return u"line "_s + QString::number(m_assignment.line) + u" of "_s
            + m_reading->configPath();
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
    if (m_assignment.source == PortAssignment::Automatic) {
        const QString problem
            = PortsConfig::store(m_reading->configPath(), m_assignment.port, m_assignment.device);
        if (!problem.isEmpty()) {
            m_notes << BoardLine::PortName(m_assignment.port) + u" could not be kept in "_s
                    + m_reading->configPath() + u": "_s + problem;
        }
    }
    const QStringList notes = takeNotes();
    for (const QString &note : notes)
        qCWarning(lcPorts).noquote() << note;
}
