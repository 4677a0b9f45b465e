#pragma once

#include <QByteArray>
#include <QString>

// How the panel reaches the Tervane board: the line settings it connects
// with, the poll that reads the board's reports, and the ports Com1 to Com4,
// with the environment variable that names each one's device and the
// built-in UART that stands in for it otherwise.
namespace BoardLine {

// The poll's interval from its first tick on; each tick reads one frame.
inline constexpr int PollInterval = 10; // ms

inline constexpr short FirstPort = 1;
inline constexpr short LastPort = 4;

// "9600,n,8,1": 9600 baud, no parity, 8 data bits, 1 stop bit.
QString Settings();

// "Com2" for port 2.
QString PortName(int port);

// "TERVANE_COM2" for port 2.
QString PortVariable(int port);

// "/dev/ttyS1" for port 2: Com n is the n-th built-in UART.
QByteArray UartDevice(int port);

} // namespace BoardLine
