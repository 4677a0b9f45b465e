#pragma once

#include <QString>

// The device that stands for port Com1 to Com4: the path in TERVANE_COMn when
// that is set and not empty, else the platform's n-th serial port
// (/dev/ttyS0 for Com1).
QString DevicePathForPort(int port);

// "Com2" for port 2.
QString PortName(int port);
