#include "vantor/engines/EngineDrivers.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/automation/Automation.h"
#include "vantor/links/CCommunications.h"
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

QVariant CallSource(const QString& member, const QVariantList& args)
{
    const std::shared_ptr<QObject> source = Source();
    return CallByName(source.get(), member, CallType::Method, args);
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

} // namespace enginedrivers
