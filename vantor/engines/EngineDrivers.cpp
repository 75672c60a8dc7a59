#include "vantor/engines/EngineDrivers.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/automation/Automation.h"
#include "vantor/engines/AcSwitchEngine.h"
#include "vantor/links/CCommunications.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/base/Globals.h"

namespace enginedrivers {

using automation::CallByName;
using automation::CallType;

namespace {

std::shared_ptr<QObject> Checked(std::shared_ptr<QObject> driver)
{
    if (!driver)
        throw VbError(91);
    return driver;
}

} // namespace

std::shared_ptr<QObject> Source()
{
    const std::shared_ptr<CCommunications> holder = Communications;
    return Checked(holder ? holder->mACSource() : nullptr);
}

std::shared_ptr<QObject> Switch()
{
    const std::shared_ptr<CCommunications> holder = Communications;
    return Checked(holder ? holder->mAcSwitch() : nullptr);
}

namespace {

int setUpsUnderWay = 0;

QString TakeSourceRefusal()
{
    QString refused;
    SkipOnError([&] {
        const std::shared_ptr<QObject> source = Source();
        refused = CallByName(source.get(), QStringLiteral("TakeRefusedCommand"), CallType::Method).toString();
    });
    return refused;
}

void StopOnSourceRefusal()
{
    const QString refused = TakeSourceRefusal();
    if (!refused.isEmpty())
        throw VbError(5, QStringLiteral("The AC source refused the command ") + refused);
}

} // namespace

SourceSetUp::SourceSetUp()
{
    if (setUpsUnderWay++ == 0)
        TakeSourceRefusal();
}

SourceSetUp::~SourceSetUp() { --setUpsUnderWay; }

void SourceSetUp::Finish() { StopOnSourceRefusal(); }

QVariant CallSource(const QString& member, const QVariantList& args)
{
    const std::shared_ptr<QObject> source = Source();
    QVariant result = CallByName(source.get(), member, CallType::Method, args);
    if (setUpsUnderWay > 0)
        StopOnSourceRefusal();
    return result;
}

QVariant SourceProperty(const QString& name)
{
    const std::shared_ptr<QObject> source = Source();
    return CallByName(source.get(), name, CallType::Get);
}

QVariant CallSwitch(const QString& member, const QVariantList& args)
{
    const std::shared_ptr<QObject> acSwitch = Switch();
    return CallByName(acSwitch.get(), member, CallType::Method, args);
}

double SourceRating() { return numtext::ToDouble(SourceProperty(QStringLiteral("MaxCurrent")).toString()); }

namespace {

bool LinkOpen(const std::shared_ptr<QObject>& driver)
{
    bool found = true;
    SkipOnError([&] { found = CallByName(driver.get(), QStringLiteral("InstrumentFound"), CallType::Get).toBool(); });
    return found;
}

} // namespace

QString ClosedLinkOfRun(const CEngine& engine)
{
    const std::shared_ptr<CCommunications> holder = Communications;
    if (!holder)
        return QString();
    const bool switchTimed = dynamic_cast<const AcSwitchEngine*>(&engine) != nullptr;
    if (switchTimed && !LinkOpen(holder->mAcSwitch()))
        return QStringLiteral("AC switch");
    if ((!switchTimed || IsAcSourceMode()) && !LinkOpen(holder->mACSource()))
        return QStringLiteral("AC source");
    return QString();
}

} // namespace enginedrivers
