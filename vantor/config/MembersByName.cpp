/*
 * Reads, sets and calls members of an object by name at run time, and wraps the configured system
 * so that callers need not know its type. The system routines look ConfiguredSystem up again on
 * each call through ConfiguredSystemObject, so with no system set they raise 91.
 */
#include "vantor/config/MembersByName.h"

#include "common/VbError.h"
#include "platform/automation/Automation.h"
#include "vantor/base/Globals.h"

using automation::CallByName;
using automation::CallType;

QVariant GetMember(QObject* object, const QString& member) { return CallByName(object, member, CallType::Get); }

void LetMember(QObject* object, const QString& member, const QVariant& value)
{
    CallByName(object, member, CallType::Let, {value});
}

QVariant CallMember(QObject* object, const QString& member, const QVariantList& args)
{
    return CallByName(object, member, CallType::Method, args);
}

QObject* ConfiguredSystemObject()
{
    if (!ConfiguredSystem)
        throw VbError(91);
    // The pointer is borrowed: it stays valid only while a shared_ptr still holds this system.
    return ConfiguredSystem.get();
}

QObject* SystemItem(const QVariant& key)
{
    QObject* item = CallMember(ConfiguredSystemObject(), QStringLiteral("Item"), {key}).value<QObject*>();
    if (!item)
        throw VbError(91);
    return item;
}

int SystemCount() { return CallMember(ConfiguredSystemObject(), QStringLiteral("Count")).toInt(); }

QString SystemText(const QString& member) { return GetMember(ConfiguredSystemObject(), member).toString(); }

QString SystemItemText(const QVariant& key, const QString& member)
{
    return GetMember(SystemItem(key), member).toString();
}
