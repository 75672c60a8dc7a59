/*
 * Makes a Counter, without a parent, for that name in upper or lower case; otherwise null.
 */
#include "Counter.h"

#include "platform/automation/Automation.h"

#include <QByteArray>

// The test server's class factory.
AUTOMATION_SERVER_EXPORT QObject* AutomationCreateObject(const char* className)
{
    if (QByteArray(className).compare("Counter", Qt::CaseInsensitive) == 0)
        return new Counter;
    return nullptr;
}
