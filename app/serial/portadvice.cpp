/*
 * Builds the text that tells an operator which serial devices are present and what would make one
 * of them the wanted port. The device list gives the first half, and the source of the assignment
 * picks the second. Nothing here reads the file or the environment, and the text ends without a
 * full stop.
 */
#include "app/serial/portadvice.h"

#include "app/serial/boardline.h"
#include "app/serial/portnumbering.h"
#include "app/serial/serialdevices.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype devicesNamed = 4;

// An empty field drops out along with its comma; when both are empty the bare path is left,
// without brackets.
QString describe(const SerialDevice &device)
{
    QStringList about;
    if (!device.description.isEmpty())
        about << device.description;
    if (!device.manufacturer.isEmpty())
        about << device.manufacturer;
    // Concatenated, not arg(): a name may hold "%1" of its own.
    return about.isEmpty() ? device.path : device.path + u" ("_s + about.join(u", "_s) + u')';
}

} // namespace

QString SerialDevicesAdvice(const PortAssignment &assignment, const QList<SerialDevice> &devices,
    const QString &configPath, const QString &suggested)
{
    // Returning here also keeps constFirst() below from being called on an empty list, which Qt
    // does not allow.
    if (devices.isEmpty())
        return u"No serial device is present on this computer"_s;
    QStringList named;
    for (qsizetype i = 0; i < qMin(devices.size(), devicesNamed); ++i)
        named << describe(devices.at(i));
    QString list = named.join(u", "_s);
    // With six devices, four are named and " and 2 more" follows; with exactly four nothing is
    // added.
    if (devices.size() > devicesNamed)
        list += u" and "_s + QString::number(devices.size() - devicesNamed) + u" more"_s;
    const bool one = devices.size() == 1;
    const QString here = (one ? u"Serial device here: "_s : u"Serial devices here: "_s) + list;
    const QString port = BoardLine::PortName(assignment.port);
    const QString line
        = port + u'=' + (suggested.isEmpty() ? devices.constFirst().path : suggested);
    // Concatenated, not arg(): a name may hold "%1" of its own.
    switch (assignment.source) {
    // A variable outranks the file, so a line added to the file counts only once the variable is
    // unset.
    case PortAssignment::Variable: {
        const QString variable = BoardLine::PortVariable(assignment.port);
        return here + u". Set "_s + variable + (one ? u" to it"_s : u" to one of them"_s)
            + u", or unset it and add the line "_s + line + u" under [Ports] in "_s + configPath;
    }
    case PortAssignment::Configured:
        return here + (one ? u". To make it "_s : u". To make one of them "_s) + port
            + u", change line "_s + QString::number(assignment.line) + u" of "_s + configPath
            + u" to "_s + line;
    // No line of the file gave these ports their device, so the advice is to add one, not to
    // change one.
    case PortAssignment::BuiltInUart:
    case PortAssignment::Automatic:
    case PortAssignment::Fallback:
        break;
    }
    return here + (one ? u". To make it "_s : u". To make one of them "_s) + port
        + u", add the line "_s + line + u" under [Ports] in "_s + configPath;
}
