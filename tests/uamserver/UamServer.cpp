/*
 * Plays back a scripted list of answers: the constructor reads the list once, and GetRights uses
 * it up call by call.
 */
#include "UamServer.h"

#include "common/VbError.h"
#include "platform/automation/Automation.h"

#include <QByteArray>

uamserver::uamserver()
{
    const QString script = qEnvironmentVariable("VANTOR_TEST_UAM_RIGHTS", QStringLiteral("7"));
    answers_ = script.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // A value such as "," leaves no parts, and GetRights needs one entry for first().
    if (answers_.isEmpty())
        answers_ << QStringLiteral("7");
}

QVariant uamserver::GetRights(const QString& productCode)
{
    // Counted before the throw below, so failing calls count too.
    ++calls_;
    lastProduct_ = productCode;
    const QString answer = answers_.size() > 1 ? answers_.takeFirst() : answers_.first();
    if (answer.trimmed() == QLatin1String("fail"))
        throw VbError(440, QStringLiteral("Automation error"));
    // Text that is no number answers 0.
    return answer.trimmed().toInt();
}

AUTOMATION_SERVER_EXPORT QObject* AutomationCreateObject(const char* className)
{
    if (qEnvironmentVariableIsSet("VANTOR_TEST_UAM_ABSENT"))
        return nullptr;
    if (QByteArray(className).compare("uamserver", Qt::CaseInsensitive) == 0)
        return new uamserver;
    return nullptr;
}
