#include "vantor/links/JudgedLines.h"

#include "common/VbError.h"
#include "platform/automation/Automation.h"
#include "vantor/links/LinkLedger.h"
#include "vantor/links/LinksLostInRun.h"
#include "vantor/links/OwedLines.h"

namespace judgedlines {

using automation::CallByName;
using automation::CallType;

namespace {

int LinkFailure(QObject* driver)
{
    int failure = 0;
    SkipOnError([&] { failure = CallByName(driver, QStringLiteral("VisaError"), CallType::Get).toInt(); });
    return failure;
}

} // namespace

bool ErrorQueriesOn(QObject* driver)
{
    bool on = true;
    SkipOnError([&] { on = CallByName(driver, QStringLiteral("AutoCheckForErrors"), CallType::Get).toBool(); });
    return on;
}

Judged SendJudged(QObject* driver, LinkLedger& ledger, const QString& member, const QVariantList& args,
                  qint64 until)
{
    Judged judged;
    bool failed = false;
    try {
        const owedlines::OneReadPerQuery oneRead(driver, until);
        judged.answer = CallByName(driver, member, CallType::Method, args);
    } catch (const VbError&) {
        failed = true;
    }
    ledger.Sent(driver, member, args);
    if (!ErrorQueriesOn(driver)) {
        // Nothing was asked after it: it waits for the question that
        // confirms it (the close-down's), unless its link already failed it.
        ledger.Judge(driver, failed || !lostlinks::LinkOpen(driver));
        return judged;
    }
    judged.linkFailure = LinkFailure(driver);
    ledger.Judge(driver, failed || judged.linkFailure != 0 || !lostlinks::LinkOpen(driver));
    if (ledger.HasPending())
        owedlines::Confirm(driver, ledger, until);
    return judged;
}

} // namespace judgedlines
