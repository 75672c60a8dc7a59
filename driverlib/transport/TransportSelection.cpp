/*
 * Maps a communication type or a resource name to a transport class; resource names are turned
 * into a communication type first, so both share one rule.
 */
#include "driverlib/transport/TransportSelection.h"

QString TransportClassForCommsType(const QString& commsType)
{
    // Tested first, so a text holding both names gives CRS232.
    if (commsType.contains(QLatin1String("RS232")))
        return QStringLiteral("CRS232");
    if (commsType.contains(QLatin1String("IEEE")))
        return QStringLiteral("CIEEE");
    return QStringLiteral("CRS232");
}

QString CommsTypeForResourceName(const QString& resourceName)
{
    return resourceName.contains(QLatin1String("GPIB"), Qt::CaseInsensitive) ? QStringLiteral("IEEE")
                                                                              : QStringLiteral("RS232");
}

QString TransportClassForResourceName(const QString& resourceName)
{
    return TransportClassForCommsType(CommsTypeForResourceName(resourceName));
}
