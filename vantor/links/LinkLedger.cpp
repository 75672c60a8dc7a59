#include "vantor/links/LinkLedger.h"

#include "common/VbError.h"
#include "platform/automation/Automation.h"
#include "vantor/links/InstrumentLinks.h"

#include <QStringList>

#include <algorithm>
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

// Whether an answer proved lines `first` to `last` of `driver` when it
// came: a later loss on the link takes nothing back of them.
bool ProvenOnceAnswered(QObject* driver, int first, int last)
{
    bool proven = false;
    if (driver && first >= 0)
        SkipOnError([&] {
            proven = automation::CallByName(driver, QStringLiteral("LinesProven"), automation::CallType::Method,
                                            {first, last})
                         .toBool();
        });
    return proven;
}

QString LineText(const LinkLedger::Line& line)
{
    QStringList args;
    // A single-precision value reads as the number it was set from (0.1),
    // not as its nearest double (0.10000000149011612).
    for (const QVariant& arg : line.args)
        args << (arg.typeId() == QMetaType::Float ? QString::number(arg.toFloat()) : arg.toString());
    return line.member + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The commands lines `first` to `last` of `driver` put on the line, as
// the driver says it sent them; empty when it cannot tell.
QString CommandsSent(QObject* driver, int first, int last)
{
    QStringList commands;
    if (driver && first >= 0)
        SkipOnError([&] {
            commands = automation::CallByName(driver, QStringLiteral("CommandsSent"), automation::CallType::Method,
                                              {first, last})
                           .toStringList();
        });
    return commands.join(QStringLiteral("; "));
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

bool LinkLedger::LastReadAnswered(QObject* driver)
{
    int failure = 0;
    SkipOnError([&] {
        failure = automation::CallByName(driver, QStringLiteral("VisaError"), automation::CallType::Get).toInt();
    });
    return failure == 0 && LastLineAnswered(driver);
}

int LinkLedger::LinesSent(QObject* driver)
{
    return driver ? DriverCount(driver, "LinesSent") : -1;
}

bool LinkLedger::LastQueryAnswered(QObject* driver)
{
    const int sent = LinesSent(driver);
    return sent < 0 || DriverCount(driver, "LastLineAnswered") < 0 || ProvenOnceAnswered(driver, sent, sent);
}

void LinkLedger::NoteFate(const Line& line, Fate fate)
{
    const QString text = LineText(line);
    // A line sent once more (it was owed, or a read-back found it not
    // carried out) is the same line, sent again.
    const auto found = std::find_if(stopFates_.rbegin(), stopFates_.rend(), [&](const StopLineFate& known) {
        return known.text == text && (fate != Fate::Confirmed || !known.confirmed);
    });
    if (found == stopFates_.rend()) {
        // Only the stop's own lines are followed.
        if (StopLinesSent() && fate != Fate::Confirmed)
            stopFates_.append(StopLineFate{text, AsSent(line)});
        return;
    }
    if (!line.sent.isEmpty())
        found->sent = line.sent;
    switch (fate) {
    case Fate::Sent:
        found->sentAgain = true;
        found->confirmed = false;
        break;
    case Fate::Owed:
        found->confirmed = false;
        break;
    case Fate::Confirmed:
        found->confirmed = true;
        break;
    }
}

QString LinkLedger::AsSent(const Line& line) const
{
    if (!line.sent.isEmpty())
        return line.sent;
    const QString text = LineText(line);
    if (const QString known = sentAs_.value(text); !known.isEmpty())
        return known;
    // A line of its own goes out as it stands.
    if (line.member == QLatin1String("Send") && line.args.size() == 1)
        return line.args.first().toString();
    // Never written, by no member of the kind either: the log's name is all
    // there is.
    return text;
}

QString LinkLedger::StopLinesFates() const
{
    return FatesText(false);
}

QString LinkLedger::StopLinesFatesAsSent() const
{
    return FatesText(true);
}

QString LinkLedger::FatesText(bool asSent) const
{
    QStringList fates;
    for (const StopLineFate& fate : stopFates_)
        fates << (asSent && !fate.sent.isEmpty() ? fate.sent : fate.text) + QLatin1Char(' ')
                + (!fate.confirmed ? QStringLiteral("not confirmed")
                                   : fate.sentAgain ? QStringLiteral("confirmed once sent again")
                                                    : QStringLiteral("confirmed"));
    return fates.join(QStringLiteral(", "));
}

bool LinkLedger::StopLinesDoubted() const
{
    return std::any_of(stopFates_.cbegin(), stopFates_.cend(),
                       [](const StopLineFate& fate) { return fate.sentAgain || !fate.confirmed; });
}

void LinkLedger::Sent(QObject* driver, int sentBefore, const QString& member, const QVariantList& args)
{
    const int sent = LinesSent(driver);
    const int first = sent < 0 || sentBefore < 0 ? -1 : sentBefore + 1;
    // The line's own lines: the read of the output that the display takes
    // as the off line's member ends is no line of it, and a resend that
    // read needed leaves the off line as its own error query proved it.
    int last = sent;
    if (member == QLatin1String("Off")) {
        outputSetOffAs_ = sent;
        if (const SourceOutputRead read = LastSourceOutputRead();
            first >= 0 && read.sentAs == sent && read.firstSentAs > first)
            last = read.firstSentAs - 1;
    }
    pending_.append(Line{member, args, last, first, CommandsSent(driver, first, sent)});
    if (!pending_.last().sent.isEmpty())
        sentAs_.insert(LineText(pending_.last()), pending_.last().sent);
    NoteFate(pending_.last(), Fate::Sent);
    ShowSourceOutputAsJudged();
}

void LinkLedger::Judge(QObject* driver, Unproven unproven)
{
    const int answered = driver ? DriverCount(driver, "LastLineAnswered") : -1;
    const int sent = LinesSent(driver);
    // A driver that cannot tell what its last answer proves lets it prove
    // every line before it.
    const int provesFrom = driver ? qMax(0, DriverCount(driver, "LastAnswerConfirmsFrom")) : 0;
    const auto proven = [&](const Line& line) {
        return line.sentAs >= 0
            && ((line.sentAs <= answered && line.firstSentAs >= provesFrom)
                || ProvenOnceAnswered(driver, line.firstSentAs, line.sentAs));
    };
    QList<Line> left;
    for (const Line& line : std::as_const(pending_)) {
        if (!(sent < 0 || answered < 0 || proven(line)))
            left.append(line);
        else
            NoteFate(line, Fate::Confirmed);
    }
    pending_ = left;
    if (unproven == Unproven::Owed) {
        for (const Line& line : std::as_const(pending_))
            OweOnce(line);
        pending_.clear();
    }
    ShowSourceOutputAsJudged();
}

void LinkLedger::Owe(const QString& member, const QVariantList& args)
{
    Line line{member, args, -1};
    line.sent = sentAs_.value(LineText(line));
    OweOnce(line);
    NoteFate(line, Fate::Owed);
    ShowSourceOutputAsJudged();
}

void LinkLedger::OweOnce(const Line& line)
{
    // What is owed, in the order it goes out: a payment's lines not yet
    // sent come after what it owes again.
    const QList<Line> owed = owed_ + paying_;
    const QString text = LineText(line);
    const auto same =
        std::find_if(owed.crbegin(), owed.crend(), [&](const Line& known) { return LineText(known) == text; });
    // A line owed again (a later stop's, one a payment sent unconfirmed)
    // keeps the place it was first owed at, so that the instrument gets it
    // once; unless another value of the same member is owed after it, which
    // would then be the last one the instrument is left with.
    if (same != owed.crend()
        && std::none_of(owed.crbegin(), same, [&](const Line& later) { return later.member == line.member; }))
        return;
    owed_.append(line);
}

QString LinkLedger::OwedText() const
{
    QStringList lines;
    for (const Line& line : owed_ + paying_)
        lines << LineText(line);
    return lines.join(QStringLiteral(", "));
}

bool LinkLedger::OutputOffUnconfirmed() const
{
    const auto offWritten = [](const Line& line) { return line.member == QLatin1String("Off") && line.sentAs >= 0; };
    return std::any_of(pending_.cbegin(), pending_.cend(), offWritten)
        || std::any_of(owed_.cbegin(), owed_.cend(), offWritten)
        || std::any_of(paying_.cbegin(), paying_.cend(), offWritten);
}

QString LinkLedger::OwedLinesAsSent() const
{
    QStringList lines;
    for (const Line& line : owed_ + paying_)
        lines << AsSent(line);
    return lines.join(QStringLiteral(", "));
}

QList<LinkLedger::Line> LinkLedger::TakeOwed()
{
    ++payment_;
    return std::exchange(owed_, {}) + std::exchange(paying_, {});
}

int LinkLedger::BeginPayment()
{
    paying_ = TakeOwed();
    return payment_;
}

std::optional<LinkLedger::Line> LinkLedger::NextToPay(int ticket)
{
    if (PaymentTakenOver(ticket) || paying_.isEmpty())
        return std::nullopt;
    return paying_.takeFirst();
}

void LinkLedger::Note(Event event)
{
    switch (event) {
    case Event::RunBegins:
        run_ = RunState::AsFound;
        outputSetOffAs_.reset();
        break;
    case Event::ReopenedForTheRun:
        // A link closed down counts as opened once already.
        if (run_ == RunState::AsFound)
            run_ = RunState::Reopened;
        else if (run_ == RunState::Silent)
            run_ = RunState::ReopenedAndSilent;
        break;
    case Event::ClosedDown:
        // Nor is it opened again once for the stop lines of a stop after it.
        run_ = SilentInTheRun() ? RunState::ClosedDownAndSilent : RunState::ClosedDown;
        break;
    case Event::SilentInTheRun:
        if (run_ == RunState::AsFound)
            run_ = RunState::Silent;
        else if (run_ == RunState::Reopened)
            run_ = RunState::ReopenedAndSilent;
        else if (run_ == RunState::ClosedDown)
            run_ = RunState::ClosedDownAndSilent;
        break;
    case Event::LostInTheRun:
        loss_ = LinkLoss::LostInTheRun;
        break;
    case Event::LinkOpened:
        loss_ = LinkLoss::None;
        break;
    case Event::StopLineSent:
        // The first line of a stop begins its lines' fates anew.
        if (stop_ == StopState::NoLineSent)
            stopFates_.clear();
        stop_ = StopState::LinesSent;
        break;
    case Event::StopEnds:
        stop_ = StopState::NoLineSent;
        break;
    }
}
