#include "platform/automation/Automation.h"

#include <QByteArray>

// The server's class factory: one entry per creatable class, added as the
// classes are written.
AUTOMATION_SERVER_EXPORT QObject* AutomationCreateObject(const char* className)
{
    const QByteArray name(className);
    Q_UNUSED(name);
    return nullptr;
}
