/*
 * Builds the text forms of the line settings and of a port's names from its number.
 */
#include "app/serial/boardline.h"

using namespace Qt::StringLiterals;

namespace BoardLine {

QString Settings()
{
    return u"9600,n,8,1"_s;
}

QString PortName(int port)
{
    return u"Com%1"_s.arg(port);
}

QString PortVariable(int port)
{
    return u"TERVANE_COM%1"_s.arg(port);
}

QByteArray UartDevice(int port)
{
    // Device numbers start at 0: Com1 is /dev/ttyS0.
    return "/dev/ttyS" + QByteArray::number(port - 1);
}

} // namespace BoardLine
