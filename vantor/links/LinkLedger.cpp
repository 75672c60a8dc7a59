#include "vantor/links/LinkLedger.h"

#include "common/VbError.h"
#include "platform/automation/Automation.h"

#include <QStringList>
#include <utility>

namespace {

// The driver's line count, or -1 when it cannot tell (a driver that keeps
// none counts every line as answered).
int DriverCount(QObject* driver, const char* name)
{
    int count = -1;
    SkipOnError([&] {
        const QVariant value =
            automation::CallByName(driver, QString::fromLatin1(name), automation::CallType::Get);
        if (value.isValid())
            count = value.toInt();
    });
    return count;
}

QString LineText(const LinkLedger::Line& line)
{
    QStringList args;
    for (const QVariant& arg : line.args)
        args << arg.toString();
    return line.member + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace

LinkLedger::LinkLedger(QString instrument)
    : instrument_(std::move(instrument))
{
}

bool LinkLedger::LastLineAnswered(QObject* driver)
{
    const int sent = DriverCount(driver, "LinesSent");
    const int answered = DriverCount(driver, "LastLineAnswered");
    return sent < 0 || answered < 0 || answered >= sent;
}

void LinkLedger::Sent(QObject* driver, const QString& member, const QVariantList& args)
{
    pending_.append(Line{member, args, driver ? DriverCount(driver, "LinesSent") : -1});
}

void LinkLedger::Judge(QObject* driver, bool answerDue)
{
    const int answered = driver ? DriverCount(driver, "LastLineAnswered") : -1;
    const int sent = driver ? DriverCount(driver, "LinesSent") : -1;
    QList<Line> left;
    for (const Line& line : std::as_const(pending_))
        if (!(sent < 0 || answered < 0 || (line.sentAs >= 0 && line.sentAs <= answered)))
            left.append(line);
    pending_ = left;
    if (answerDue) {
        owed_.append(pending_);
        pending_.clear();
    }
}

void LinkLedger::Owe(const QString& member, const QVariantList& args)
{
    owed_.append(Line{member, args, -1});
}

QString LinkLedger::OwedText() const
{
    QStringList lines;
    for (const Line& line : owed_)
        lines << LineText(line);
    return lines.join(QStringLiteral(", "));
}

QList<LinkLedger::Line> LinkLedger::TakeOwed()
{
    return std::exchange(owed_, {});
}

void LinkLedger::RunBegins()
{
    reopenedForTheRun_ = false;
    closedDown_ = false;
    silentInTheRun_ = false;
}

void LinkLedger::NoteClosedDown()
{
    // Nor is it opened again once for the stop lines of a stop after it.
    closedDown_ = true;
    reopenedForTheRun_ = true;
}

