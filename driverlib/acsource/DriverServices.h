#pragma once

#include <QObject>
#include <QString>
#include <memory>

// The transport-side services the AC drivers use besides the transport
// object itself: choosing and creating a transport, and the log window.
namespace acdriver {

// The transport class for a link type ("CRS232" or "CIEEE"); when a
// resource name is given, the class that name needs.
QString TransportClassFor(const QString& commsType, const QString& resourceName);
// A new transport object of the library; nullptr when it cannot be made.
std::shared_ptr<QObject> CreateTransport(const QString& className);

// Unloads the TX/RX log window and lets pending window events run.
void UnloadTxRxLog();

} // namespace acdriver
