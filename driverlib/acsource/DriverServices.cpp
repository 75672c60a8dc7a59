/*
 * Picks a transport class, creates the object through the library's factory and calls its members
 * by name, the caller choosing whether a failed call is skipped or thrown.
 */
#include "driverlib/acsource/DriverServices.h"

#include "common/VbError.h"
#include "driverlib/transport/TransportSelection.h"
#include "platform/automation/Automation.h"
#include "driverlib/transport/frmTXRXLog.h"

#include <QCoreApplication>

// The library's class factory (driverlib/Trelix32Server.cpp).
extern "C" QObject* AutomationCreateObject(const char* className);

namespace acdriver {

QString TransportClassFor(const QString& commsType, const QString& resourceName)
{
    if (!resourceName.isEmpty())
        return TransportClassForResourceName(resourceName);
    return TransportClassForCommsType(commsType);
}

std::shared_ptr<QObject> CreateTransport(const QString& className)
{
    QObject* object = AutomationCreateObject(className.toLatin1().constData());
    // The last shared pointer to go deletes the object, so nothing else may own it.
    return std::shared_ptr<QObject>(object);
}

std::optional<QVariant> CallTransportMember(QObject* transport, const QString& member,
                                            QVariantList& args, TransportFailure onFailure)
{
    std::optional<QVariant> result;
    auto call = [&] {
        if (!transport)
            throw VbError(91);
        // The member works on a copy, written back only once the call has returned; a throw
        // halfway leaves the caller's arguments untouched.
        QVariantList inOut = args;
        result = automation::CallByName(transport, member, automation::CallType::Method, inOut);
        args = inOut;
    };
    if (onFailure == TransportFailure::Raise)
        call();
    else
        SkipOnError(call);
    return result;
}

qint32 VisaErrorCode(const QVariant& value)
{
    bool ok = false;
    const qint32 code = value.toInt(&ok);
    // "12" gives 12, "abc" throws, and blank text or an invalid variant falls through to 0.
    if (!ok && value.isValid() && !value.toString().trimmed().isEmpty())
        throw VbError(13);
    return ok ? code : 0;
}

void UnloadTxRxLog()
{
    delete frmTXRXLog::Existing();
    // Handlers may run here, before this function returns.
    QCoreApplication::processEvents();
}

} // namespace acdriver
