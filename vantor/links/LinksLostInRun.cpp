/*
 * Reopens a driver's closed link through calls made by name whose errors are skipped, so success
 * is judged only by reading InstrumentFound afterwards.
 */
#include "vantor/links/LinksLostInRun.h"

#include "common/VbError.h"
#include "platform/automation/Automation.h"
#include "vantor/base/Globals.h"
#include "vantor/links/CCommunications.h"

namespace lostlinks {

using automation::CallByName;
using automation::CallType;

bool LinkOpen(QObject* driver)
{
    bool open = false;
    // A read that raises an error leaves open false, so the link counts as closed.
    SkipOnError([&] { open = CallByName(driver, QStringLiteral("InstrumentFound"), CallType::Get).toBool(); });
    return open;
}

bool ReopenLink(QObject* driver)
{
    SkipOnError([driver] { CallByName(driver, QStringLiteral("Initialise"), CallType::Method); });
    return LinkOpen(driver);
}

bool ReopenLinkLostInRun(QObject* driver, const char* instrument, const char* who, const char* lines)
{
    // A null driver gives false and an already open link true, both without a log line.
    if (!driver || LinkOpen(driver))
        return driver != nullptr;
    const std::shared_ptr<CCommunications> holder = Communications;
    // A link closed for another reason stays closed.
    if (!holder || !holder->LinkWasLostInRun(driver))
        return false;
    const bool open = ReopenLink(driver);
    qWarning("%s: the %s's link was closed; opened again for the %s: %s", who, instrument, lines,
             open ? "open" : "it did not open");
    return open;
}

} // namespace lostlinks
