#include "app/serial/portdevice.h"

#include <QtGlobal>

QString DevicePathForPort(int port)
{
    const QString configured =
        qEnvironmentVariable(QByteArray("TERVANE_COM" + QByteArray::number(port)).constData());
    if (!configured.isEmpty())
        return configured;
#ifdef Q_OS_WIN
    return u"COM%1"_qs.arg(port);
#else
    return u"/dev/ttyS%1"_qs.arg(port - 1);
#endif
}

QString PortName(int port)
{
    return u"Com%1"_qs.arg(port);
}
