#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <optional>

// The transport-side services the AC drivers use besides the transport
// object itself: choosing and creating a transport, and the log window.
namespace acdriver {

// The transport class for a link type ("CRS232" or "CIEEE"); when a
// resource name is given, the class that name needs.
QString TransportClassFor(const QString& commsType, const QString& resourceName);
// A new transport object of the library; nullptr when it cannot be made.
std::shared_ptr<QObject> CreateTransport(const QString& className);

// What a transport call does when it fails as a call (no transport, no such
// member, arguments it does not take, an error raised inside it).
enum class TransportFailure {
    Skip,  // the call is skipped and the driver goes on ("errors ignored")
    Raise, // the error reaches the driver's caller as the member's error
};

// Calls a transport member by name with in-out arguments: `args` receives
// what the member left in its by-reference parameters. With Skip a failed
// call gives nothing and leaves `args` as they were; with Raise it throws
// the VbError (91 when there is no transport).
std::optional<QVariant> CallTransportMember(QObject* transport, const QString& member,
                                            QVariantList& args, TransportFailure onFailure);

// A client's write of VisaError as a 32-bit code: a number, or a number
// text; empty gives 0, any other text error 13.
qint32 VisaErrorCode(const QVariant& value);

// Unloads the TX/RX log window and lets pending window events run.
void UnloadTxRxLog();

} // namespace acdriver
