#include "driverlib/acsource/DriverServices.h"

#include "driverlib/transport/TransportSelection.h"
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
    return std::shared_ptr<QObject>(object);
}

void UnloadTxRxLog()
{
    delete frmTXRXLog::Existing();
    QCoreApplication::processEvents();
}

} // namespace acdriver
