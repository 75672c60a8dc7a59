#pragma once

#include <QObject>
#include <QString>
#include <memory>

// The transport-side services the AC drivers use besides the transport
// object itself: creating a transport, the module routines of the
// transports, and the shared serial port controls.
namespace acdriver {

// The transport class for a link type ("CRS232" or "CIEEE"); when a
// resource name is given, the class that name needs.
QString TransportClassFor(const QString& commsType, const QString& resourceName);
// A new transport object of the library; nullptr when it cannot be made.
std::shared_ptr<QObject> CreateTransport(const QString& className);
// The link type a resource name implies ("IEEE" or "RS232").
QString CommsTypeForResourceName(const QString& resourceName);

// The address or port number of a resource name, as text.
QString PortNumber(const QString& resourceName);
// The text without its XON (17) and XOFF (19) characters.
QString ExtractTheString(const QString& text);

// Unloads the TX/RX log window and lets pending window events run.
void UnloadTxRxLog();

} // namespace acdriver
