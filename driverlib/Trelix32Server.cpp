/*
 * Creates the driver or transport object that automation asks for by class name. Names are
 * compared exactly, including case, and each match returns a new object.
 */
#include "platform/automation/Automation.h"

#include "driverlib/acsource/ACSRC.h"
#include "driverlib/acsource/ACSwitch.h"
#include "driverlib/generators/KyvPexa.h"
#include "driverlib/generators/KyvQuil.h"
#include "driverlib/scopes/CLeCroy.h"
#include "driverlib/scopes/CPhilips.h"
#include "driverlib/scopes/CTektronixTDS620B.h"
#include "driverlib/transport/CIEEE.h"
#include "driverlib/transport/CRS232.h"
#include "driverlib/transport/CRS232Pexa.h"

#include <QByteArray>

// The server's class factory: one entry per creatable class, added as the
// classes are written.
AUTOMATION_SERVER_EXPORT QObject* AutomationCreateObject(const char* className)
{
    // QByteArray turns a null pointer into an empty array, so a null name matches no entry and is
    // not read.
    const QByteArray name(className);
    Q_UNUSED(name);
    if (name == "CTektronixTDS620B")
        return new CTektronixTDS620B();
    if (name == "CLeCroy")
        return new CLeCroy();
    if (name == "CPhilips")
        return new CPhilips();
    if (name == "ACSwitch")
        return new ACSwitch();
    if (name == "ACSRC")
        return new ACSRC();
    if (name == "CIEEE")
        return new CIEEE();
    if (name == "CRS232")
        return new CRS232();
    if (name == "CRS232Pexa")
        return new CRS232Pexa();
    if (name == "KyvQuil")
        return new KyvQuil();
    if (name == "KyvPexa")
        return new KyvPexa();
    // An unknown name is reported by a null pointer and not by an exception, so the caller has to
    // test the result.
    return nullptr;
}
