#pragma once

#include <QString>

// How a driver picks its transport class.

// The class for a communication type: "CRS232" when the text holds "RS232",
// else "CIEEE" when it holds "IEEE", else "CRS232" (letter case counts).
QString TransportClassForCommsType(const QString& commsType);

// The communication type a resource name sets: "IEEE" when the name holds
// "GPIB" in any case, otherwise "RS232".
QString CommsTypeForResourceName(const QString& resourceName);

// The class for a transport made for a resource name: a GPIB name always
// gets the GPIB transport, so every step that opens a link chooses alike.
QString TransportClassForResourceName(const QString& resourceName);
