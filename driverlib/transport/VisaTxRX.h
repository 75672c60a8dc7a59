#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

// Small routines of the driver library's transports.

// The GPIB address or serial port number of a resource name, as text: all
// the digits of the address field ("GPIB0::12::INSTR" -> "12") or of the
// port field ("ASRL12::INSTR" -> "12"); "" when the name holds none.
QString GetPortNumber(const QString& resourceName);

// The text without the flow-control characters XON (17) and XOFF (19).
QString ExtractTheString(const QString& text);

// Centres a window on the primary screen. Does nothing without a window or
// a screen.
void WNDCENTER(QWidget* window);

// A top-level window of the given process, or nullptr. Only this process's
// own windows can be found: other processes' windows are not reachable from
// here, so any other process identifier gives nullptr.
QWidget* GethWndFromProcessID(qint64 processId);
